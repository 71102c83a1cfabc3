#pragma once

#include "app/store/AccountUsageControllerInterface.h"
#include "app/store/CodexUsageHistoryControllerInterface.h"
#include "app/store/DeepSeekHarnessServiceControllerInterface.h"
#include "app/store/LocalDirectoryControllerInterface.h"
#include "app/store/ObservationState.h"
#include "app/store/OfficialHookControllerInterface.h"
#include "app/store/OpenCodeServerControllerInterface.h"
#include "app/store/SourceReadings.h"
#include "app/store/StoreClock.h"
#include "app/store/TaskCancellation.h"
#include "core/model/AgentSession.h"
#include "core/model/UsageSnapshot.h"
#include "core/panel/LiveTaskDetail.h"
#include "core/usage/AccountUsageState.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>

namespace ferrolune {

class CodexConnection;
class CodexLiveActivity;
class ConversationFiles;
class WorkBuddySource;

// The merged session and usage lists every view reads, each session's live state, the session
// search and filter, demo mode, and the sources' readings for the parts that show them.
class SessionSources final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<ferrolune::AgentSession> sessions READ sessions NOTIFY sessionsChanged)
    Q_PROPERTY(QList<ferrolune::UsageSnapshot> usage READ usage NOTIFY usageChanged)
    Q_PROPERTY(std::optional<QString> selectedSessionID READ selectedSessionID WRITE setSelectedSessionID
                   NOTIFY selectedSessionIDChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString sessionFilter READ sessionFilter WRITE setSessionFilter NOTIFY sessionFilterChanged)
    Q_PROPERTY(bool showingDemoData READ showingDemoData NOTIFY showingDemoDataChanged)

public:
    // The sources it reads, read-only so that a merge cannot write back; parts are only read
    // after the store is built.
    struct Uses
    {
        const ObservationState& observation;
        const CodexConnection& codex;
        const CodexLiveActivity& codexLive;
        const WorkBuddySource& workBuddy;
        const ConversationFiles& files;
        const AccountUsageControllerInterface& accountUsageController;
        const CodexUsageHistoryControllerInterface& codexUsageHistoryController;
        const LocalDirectoryControllerInterface& directoryController;
        const OfficialHookControllerInterface& officialHookController;
        const OpenCodeServerControllerInterface& openCodeServerController;
        const DeepSeekHarnessServiceControllerInterface& deepSeekHarnessServiceController;
    };

    // `clock` is not a source: the phases decided again wait on it.
    SessionSources(Uses uses, StoreClock& clock, QObject* parent = nullptr);
    ~SessionSources() override;
    Q_DISABLE_COPY_MOVE(SessionSources)

    const QList<AgentSession>& sessions() const { return m_sessions; }
    const QList<UsageSnapshot>& usage() const { return m_usage; }
    // Each listed session's live state, decided here once at the clock's now and read by the
    // panel, the workbench and the notifications alike: running first, then newest first; empty in
    // demo mode. A listed session with a task shows the task's phase.
    const QList<LiveTaskDetail>& liveTasks() const { return m_liveTasks; }
    // The same tasks by id, the first of each id: what the workbench looks a session up in.
    const QHash<QString, LiveTaskDetail>& liveTasksByID() const { return m_liveTasksByID; }
    // When the decision is taken again by itself (the earliest task's decidedUntil), if ever.
    const std::optional<Instant>& decidedUntil() const { return m_decidedUntil; }
    // How often live evidence was merged into tasks (LiveTaskDetail::make), for tests.
    quint64 decisions() const { return m_decisions; }
    const QHash<AgentProvider, AccountUsageState>& accountUsageStates() const { return m_accountUsageStates; }
    const std::optional<QString>& selectedSessionID() const { return m_selectedSessionID; }
    // How often a view asked to show a session this run (showSession); the sessions list
    // scrolls to the selection for these, not for a selection restored at start.
    quint64 sessionShowings() const { return m_sessionShowings; }
    const QString& search() const { return m_search; }
    const QString& sessionFilter() const { return m_sessionFilter; }
    bool showingDemoData() const { return m_showingDemoData; }

    // Decides the live state of `sessions` at the clock's now and publishes both lists, each
    // session with live evidence at its task's phase; waits to decide again at decidedUntil.
    void setSessions(QList<AgentSession> sessions);
    void setSelectedSessionID(std::optional<QString> id);
    void setSearch(QString search);
    void setSessionFilter(QString filter);
    void setShowingDemoData(bool showing);

    // Every real source, newest first; equal times keep the source order. Nothing removed, but a
    // hook's row of a session the folders list lands on that session's row.
    QList<AgentSession> personalSessions() const;
    // What the sources hold now, for the parts that show it beside the merged lists.
    SourceReadings readings() const;
    // Change callbacks of the controllers.
    void mergeDirectoryConnections();
    void mergeOfficialObservations();
    void mergeAccountUsage();
    void rebuildUsage();
    // Republishes both lists and resets the selections, after demo mode changed or an import.
    void refreshVisibleData();
    // The examples anew, in the interface language a switch just chose; nothing outside demo mode.
    void followLanguage();
    QList<AgentSession> filteredSessions() const;
    std::optional<AgentSession> selectedSession() const;
    // The listed real session `id` names: that session, or for a hook's row that landed on the row
    // of its session, that row.
    std::optional<QString> listedSessionID(const QString& id) const;
    // The id of the first session, nothing when there is none.
    void selectFirstSession();
    // The user opened a listed session: search and filter cleared, it is selected and the
    // selection settled.
    void showSession(const QString& id);
    // Decides every session's live state again from the sessions listed and the live evidence
    // the sources hold: after a change of live evidence that moves no listed session, and at
    // decidedUntil. Every merge decides through setSessions.
    void decideLiveTasks();

    // The merges, one per change a source announces. None calls a source back: what should
    // follow is announced by selectionSettled and visibleDataRefreshed.
    // Merges the sessions again unless demo data is shown.
    void mergeSessions();
    // Real data found at start, before the sources report: demo mode ends, `sessions` are shown
    // alone and no usage until it is read.
    void mergeStartData(QList<AgentSession> sessions);
    // Real Codex data: demo mode ends; a selection no longer listed goes to the first session.
    void mergeCodexOverview();
    // The cached Codex overview at start-up: demo mode ends and the first session is selected.
    void mergeCodexCache();
    // The Codex account changed: its sessions go, and so does every quota shown.
    void mergeCodexIdentityCleared();
    void mergeWorkBuddyDirectory(bool changed);
    // A live read: merged when it moved something or ended demo mode, else decided again.
    void mergeWorkBuddyActivity(bool changed);
    // The user chose demo or real data: both lists are shown afresh.
    void mergeDemoMode(bool showing);
    // A confirmed import: real data, its first session selected (or the first of all).
    void mergeImportSelected(const std::optional<QString>& firstSessionID);
    // A followed file's refresh: merged; a selection no longer listed goes to the first session.
    void mergeImported();
    // The WorkBuddy archive restored at start held something: real data, no usage until it is
    // read, the first session selected.
    void mergeRestoredArchive();

Q_SIGNALS:
    void sessionsChanged();
    void usageChanged();
    void liveTasksChanged();
    void accountUsageStatesChanged();
    void selectedSessionIDChanged();
    void searchChanged();
    void sessionFilterChanged();
    void showingDemoDataChanged();
    // Derived state (controllers' lists) may have changed without a property of ours.
    void derivedStateChanged();
    // A merge or an opened session settled the selection: the conversations the desktop client
    // follows are chosen again.
    void selectionSettled();
    // Both lists were republished and the selections reset (refreshVisibleData).
    void visibleDataRefreshed();

private:
    // The usage list's one writer: every change to it is a merge or rebuildUsage.
    void setUsage(QList<UsageSnapshot> usage);
    std::optional<UsageSnapshot> codexUsageEntry() const;
    // Real data arrived: demo mode ends (and the usage list is rebuilt), the sessions merged.
    void takeRealSessions();
    // The live state at `now` of each of `sessions` with live evidence; none in demo mode.
    QList<LiveTaskDetail> liveTasksOf(const QList<AgentSession>& sessions, Instant now);
    // Sleeps until `at`, then decides the phases again; replaces the earlier wait.
    void decideAgainAt(std::optional<Instant> at);
    static QCoro::Task<void> waitToDecide(QPointer<SessionSources> self, double seconds,
                                          std::shared_ptr<TaskCancellation> cancellation);

    Uses m_uses;
    StoreClock& m_clock;
    QList<AgentSession> m_sessions;
    QList<UsageSnapshot> m_usage;
    QList<LiveTaskDetail> m_liveTasks;
    QHash<QString, LiveTaskDetail> m_liveTasksByID;
    std::optional<Instant> m_decidedUntil;
    quint64 m_decisions = 0;
    QHash<AgentProvider, AccountUsageState> m_accountUsageStates;
    std::optional<QString> m_selectedSessionID;
    quint64 m_sessionShowings = 0;
    QString m_search;
    QString m_sessionFilter;
    bool m_showingDemoData = true;
    // The decision's timer: the wait until just past decidedUntil, cancelled by the next decision.
    std::shared_ptr<TaskCancellation> m_decisionTimer;
};

} // namespace ferrolune
