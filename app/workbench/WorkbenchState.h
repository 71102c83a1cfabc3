#pragma once

#include "app/store/LuneFeature.h"
#include "app/store/WorkbenchPage.h"
#include "app/workbench/WorkbenchPageStates.h"
#include "core/continuity/ContinuityRecord.h"
#include "core/model/AgentSession.h"
#include "core/navigation/SourceOpenAction.h"
#include "core/panel/LiveTaskDetail.h"
#include "hooksupport/Instant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>

namespace ferrolune {

// The session list: every published session (its phase decided by the store), the search and
// filter, the selection and the live state the store decided with that phase.
struct WorkbenchSessionsState
{
    QList<AgentSession> sessions;
    // The sessions that match the search and filter, in the store's order.
    QList<AgentSession> filteredSessions;
    bool showingDemoData = false;
    QString search;
    // Always one of the Chinese values "全部", "需关注", "进行中".
    QString filter = QStringLiteral("全部");
    std::optional<QString> selectedSessionID;
    // Counts the requests to show a session; each brings its row into view.
    quint64 sessionShowings = 0;
    // The store's live task of each session that has one, by session id: the evidence, times and
    // caption behind its phase.
    QHash<QString, LiveTaskDetail> liveTasks;
    // The Codex reader loaded only part of the threads that exist.
    bool codexHasMoreThreads = false;

    friend bool operator==(const WorkbenchSessionsState&, const WorkbenchSessionsState&) = default;
};

// The settings the pages read.
struct WorkbenchSettingsState
{
    qint64 sessionLimit = 100;
    // Characters per message in a conversation reader.
    qint64 messageLimit = 20000;
    bool animations = true;
    // The clock setting dates and times are written in ("auto", "12" or "24").
    QString clock = QStringLiteral("24");
    std::set<LuneFeature> enabledFeatures{allLuneFeatures.begin(), allLuneFeatures.end()};
    // Seconds a completed session stays on the board; below 0 for ever.
    double finishedRetention = 86400;

    bool popoutEnabled() const { return enabledFeatures.contains(LuneFeature::popout); }
    // The date and time, or the time of day, of `date` as the clock setting writes them.
    QString dateTimeText(Instant date) const;
    QString clockText(Instant date) const;

    friend bool operator==(const WorkbenchSettingsState&, const WorkbenchSettingsState&) = default;
};

// What a session's detail, inspection or reader shows beyond the session itself.
struct WorkbenchSessionFacts
{
    SourceOpenAction sourceAction;
    bool canReadHistory = false;
    bool canSaveProgress = false;
    std::optional<QString> historyError;
    std::optional<Instant> historyReadAt;
    // The last history read left earlier content out.
    bool historyHasMore = false;

    friend bool operator==(const WorkbenchSessionFacts&, const WorkbenchSessionFacts&) = default;
};

// The details shown of single sessions: the facts of every watched session (see
// SessionsIntents::watchSession) and what every detail shares.
struct WorkbenchDetailState
{
    QHash<QString, WorkbenchSessionFacts> facts;
    QList<ContinuityRecord> visibleRecords;
    std::optional<QString> historyLoadingSessionID;
    bool sourceIsOpening = false;
    // The continuity records could not be saved.
    std::optional<QString> storageError;
    // The Codex local connection, installation inspected, is enabled.
    bool codexConnectionEnabled = false;

    // The facts of `sessionID`; defaults for a session nobody watches.
    WorkbenchSessionFacts factsOf(const QString& sessionID) const { return facts.value(sessionID); }

    friend bool operator==(const WorkbenchDetailState&, const WorkbenchDetailState&) = default;
};

// The window around the pages: navigation, notices, footer and the settings sheet.
struct WorkbenchWindowState
{
    WorkbenchPage page = WorkbenchPage::usage;
    std::optional<WorkbenchUtilityPage> utilityPage;
    std::optional<LuneFeature> featureRoute;
    std::optional<QString> toast;
    std::optional<QString> importStorageError;
    // Why the last demo switch was not saved, while that still holds.
    std::optional<QString> demoSwitchError;
    std::optional<QString> sourceOpenError;
    std::optional<Instant> codexLastReadAt;
    bool codexIsConnected = false;
    QString codexConnectionStatus;
    std::optional<QString> reminderStorageError;
    // The due continuity records' ids, first due first.
    QStringList dueRecordIDs;
    bool showSettings = false;

    friend bool operator==(const WorkbenchWindowState&, const WorkbenchWindowState&) = default;
};

// Everything the workbench shows, at one change of the store: the session list, the settings,
// the details and the window, which the workbench itself reads, and the state of each page that
// keeps one, which that page's part fills. A page reads only its part and redraws only when that
// part differs.
struct WorkbenchState
{
    WorkbenchSessionsState sessions;
    WorkbenchSettingsState settings;
    WorkbenchDetailState detail;
    WorkbenchWindowState window;
    WorkbenchPageStates pages;

    // The state of the page whose intents are `Page`; its default while no part filled it.
    template <typename Page> const typename Page::State& page() const { return pages.get<Page>(); }
    // The same, to change.
    template <typename Page> typename Page::State& page() { return pages.edit<Page>(); }

    friend bool operator==(const WorkbenchState&, const WorkbenchState&) = default;
};

} // namespace ferrolune
