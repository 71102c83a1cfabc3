#pragma once

#include "app/design/LuneSettingsPage.h"
#include "app/store/LuneFeature.h"
#include "app/store/WorkbenchPage.h"
#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/continuity/ContinuityRecord.h"
#include "core/model/AgentSession.h"
#include "core/navigation/SourceOpenAction.h"
#include "core/panel/LiveTaskDetail.h"
#include "hooksupport/Instant.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <set>

namespace ferrolune {

// The central store and settings as the workbench's pages see them: the state at an instant and
// the operations the pages call. One adapter serves the application, a fake serves the tests.
class WorkbenchStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workbench is handed its store.")
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString sessionFilter READ sessionFilter WRITE setSessionFilter NOTIFY changed)

public:
    explicit WorkbenchStore(QObject* parent = nullptr) : QObject(parent) {}
    Q_DISABLE_COPY_MOVE(WorkbenchStore)

    virtual Instant now() const = 0;

    // Sessions, search and selection.
    virtual QList<AgentSession> sessions() const = 0;
    // The sessions that match the search and filter, in the store's order.
    virtual QList<AgentSession> filteredSessions() const = 0;
    virtual bool showingDemoData() const = 0;
    virtual QString search() const = 0;
    virtual void setSearch(const QString& search) = 0;
    // Always one of the Chinese values "全部", "需关注", "进行中".
    virtual QString sessionFilter() const = 0;
    virtual void setSessionFilter(const QString& filter) = 0;
    virtual std::optional<QString> selectedSessionID() const = 0;
    virtual void setSelectedSessionID(const std::optional<QString>& id) = 0;
    virtual std::optional<CodexActivitySnapshot> codexActivity(const QString& sessionID) const = 0;
    // The Codex reader loaded only part of the threads that exist.
    virtual bool codexHasMoreThreads() const = 0;

    // Settings.
    virtual qint64 sessionLimit() const = 0;
    virtual bool animations() const = 0;
    virtual bool popoutEnabled() const = 0;
    virtual QString dateTimeText(Instant date) const = 0;
    virtual QString clockText(Instant date) const = 0;

    // What a session's detail shows.
    virtual QList<ContinuityRecord> visibleRecords() const = 0;
    virtual std::optional<QString> codexHistoryLoadingSessionID() const = 0;
    virtual SourceOpenAction sourceOpenAction(const AgentSession& session) const = 0;
    virtual bool sourceIsOpening() const = 0;
    virtual std::optional<QString> storageError() const = 0;
    virtual bool codexCanSaveProgress(const QString& sessionID) const = 0;
    virtual bool canReadHistory(const QString& sessionID) const = 0;
    virtual std::optional<QString> codexHistoryError(const QString& sessionID) const = 0;
    virtual std::optional<LiveTaskDetail> liveTaskDetail(const QString& sessionID) const = 0;
    // What a conversation reader shows: characters per message, when the history was read and
    // whether that read left earlier content out.
    virtual qint64 messageLimit() const = 0;
    virtual std::optional<Instant> codexHistoryReadAt(const QString& sessionID) const = 0;
    virtual bool codexHistoryHasMore(const QString& sessionID) const = 0;
    // The Codex local connection, installation inspected, is enabled.
    virtual bool codexConnectionEnabled() const = 0;

    // Operations, one per user intent.
    virtual void openSourceAgent(const AgentSession& session) = 0;
    virtual void copySourceTitle(const AgentSession& session) = 0;
    virtual void openRecord(const QString& recordID) = 0;
    virtual void saveForLater(const AgentSession& session) = 0;
    virtual void loadCodexHistory(const QString& sessionID) = 0;
    virtual void openPopout(const AgentSession& session) = 0;
    // Clears the feature route, then shows the connections page.
    virtual void showConnections() = 0;
    virtual void openSession(const QString& sessionID) = 0;
    virtual void showPage(WorkbenchPage page) = 0;
    // The desktop's handler for a file or web address; false when none took it.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void copyText(const QString& text) = 0;

    // The workbench window: navigation, notices, footer and the settings sheet.
    virtual WorkbenchPage page() const = 0;
    virtual std::optional<WorkbenchUtilityPage> utilityPage() const = 0;
    virtual void setUtilityPage(std::optional<WorkbenchUtilityPage> page) = 0;
    virtual std::optional<LuneFeature> featureRoute() const = 0;
    virtual void setFeatureRoute(std::optional<LuneFeature> feature) = 0;
    virtual std::set<LuneFeature> enabledFeatures() const = 0;
    // Seconds a completed session stays on the board; below 0 for ever.
    virtual double finishedRetention() const = 0;
    virtual std::optional<QString> toast() const = 0;
    virtual std::optional<QString> importStorageError() const = 0;
    virtual std::optional<QString> sourceOpenError() const = 0;
    virtual std::optional<Instant> codexLastReadAt() const = 0;
    virtual bool codexIsConnected() const = 0;
    virtual QString codexConnectionStatus() const = 0;
    virtual std::optional<QString> reminderStorageError() const = 0;
    // The due continuity records' ids, first due first.
    virtual QStringList dueRecordIDs() const = 0;
    virtual bool showSettings() const = 0;
    virtual void setShowSettings(bool show) = 0;
    virtual void setSettingsDestination(LuneSettingsPage destination) = 0;
    virtual void settingsSheetShown() = 0;
    // The sheet closed, by the user or by a program: a parked relaunch runs, else a quit request.
    virtual void settingsSheetDismissed() = 0;

Q_SIGNALS:
    // Any published state changed.
    void changed();
    void selectedSessionIDChanged();
};

} // namespace ferrolune
