#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace ferrolune {

// A workbench store over plain fields: tests set what the store would publish, call `publish()`
// and read the operations the pages called from `calls`.
class FakeWorkbenchStore final : public WorkbenchStore
{
public:
    explicit FakeWorkbenchStore(QObject* parent = nullptr);

    // Demo mode over DemoFixtures at `now`.
    static FakeWorkbenchStore* demo(Instant now, QObject* parent = nullptr);

    Instant clock = 800'000'000;
    QList<AgentSession> sessionList;
    bool demoData = false;
    QString searchText;
    QString filter = QStringLiteral("全部");
    std::optional<QString> selection;
    QHash<QString, CodexActivitySnapshot> activities;
    bool hasMoreThreads = false;
    qint64 limit = 100;
    bool animate = true;
    bool popout = true;
    QList<ContinuityRecord> records;
    std::optional<QString> loadingID;
    bool opening = false;
    std::optional<QString> storage;
    QSet<QString> savable;
    QSet<QString> readable;
    QHash<QString, QString> historyErrors;
    QHash<QString, LiveTaskDetail> liveTasks;
    qint64 characterLimit = 20000;
    QHash<QString, Instant> historyReadAt;
    QSet<QString> historyHasMore;
    bool codexEnabled = false;
    bool openerAccepts = true;
    QStringList calls;
    WorkbenchPage currentPage = WorkbenchPage::usage;
    std::optional<WorkbenchUtilityPage> utility;
    std::optional<LuneFeature> route;
    std::set<LuneFeature> enabled{allLuneFeatures.begin(), allLuneFeatures.end()};
    double retention = 86400;
    std::optional<QString> toastText;
    std::optional<QString> importError;
    std::optional<QString> openError;
    std::optional<Instant> codexReadAt;
    bool codexConnected = false;
    QString codexStatus;
    std::optional<QString> reminderError;
    QStringList dueRecords;
    bool settingsShown = false;

    void publish() { Q_EMIT changed(); }

    Instant now() const override { return clock; }
    QList<AgentSession> sessions() const override { return sessionList; }
    QList<AgentSession> filteredSessions() const override;
    bool showingDemoData() const override { return demoData; }
    QString search() const override { return searchText; }
    void setSearch(const QString& search) override;
    QString sessionFilter() const override { return filter; }
    void setSessionFilter(const QString& value) override;
    std::optional<QString> selectedSessionID() const override { return selection; }
    void setSelectedSessionID(const std::optional<QString>& id) override;
    std::optional<CodexActivitySnapshot> codexActivity(const QString& sessionID) const override;
    bool codexHasMoreThreads() const override { return hasMoreThreads; }
    qint64 sessionLimit() const override { return limit; }
    bool animations() const override { return animate; }
    bool popoutEnabled() const override { return popout; }
    qint64 messageLimit() const override { return characterLimit; }
    std::optional<Instant> codexHistoryReadAt(const QString& sessionID) const override
    {
        return historyReadAt.contains(sessionID) ? std::optional(historyReadAt.value(sessionID))
                                                 : std::nullopt;
    }
    bool codexHistoryHasMore(const QString& sessionID) const override
    {
        return historyHasMore.contains(sessionID);
    }
    QString dateTimeText(Instant date) const override;
    QString clockText(Instant date) const override;
    QList<ContinuityRecord> visibleRecords() const override;
    std::optional<QString> codexHistoryLoadingSessionID() const override { return loadingID; }
    SourceOpenAction sourceOpenAction(const AgentSession& session) const override;
    bool sourceIsOpening() const override { return opening; }
    std::optional<QString> storageError() const override { return storage; }
    bool codexCanSaveProgress(const QString& sessionID) const override { return savable.contains(sessionID); }
    bool canReadHistory(const QString& sessionID) const override { return readable.contains(sessionID); }
    std::optional<QString> codexHistoryError(const QString& sessionID) const override;
    std::optional<LiveTaskDetail> liveTaskDetail(const QString& sessionID) const override;
    bool codexConnectionEnabled() const override { return codexEnabled; }
    void openSourceAgent(const AgentSession& session) override;
    void copySourceTitle(const AgentSession& session) override;
    void openRecord(const QString& recordID) override;
    void saveForLater(const AgentSession& session) override;
    void loadCodexHistory(const QString& sessionID) override;
    void openPopout(const AgentSession& session) override;
    void showConnections() override;
    void openSession(const QString& sessionID) override;
    void showPage(WorkbenchPage page) override;
    bool openUrl(const QUrl& url) override;
    void copyText(const QString& text) override;
    WorkbenchPage page() const override { return currentPage; }
    std::optional<WorkbenchUtilityPage> utilityPage() const override { return utility; }
    void setUtilityPage(std::optional<WorkbenchUtilityPage> page) override;
    std::optional<LuneFeature> featureRoute() const override { return route; }
    void setFeatureRoute(std::optional<LuneFeature> feature) override;
    std::set<LuneFeature> enabledFeatures() const override { return enabled; }
    double finishedRetention() const override { return retention; }
    std::optional<QString> toast() const override { return toastText; }
    std::optional<QString> importStorageError() const override { return importError; }
    std::optional<QString> sourceOpenError() const override { return openError; }
    std::optional<Instant> codexLastReadAt() const override { return codexReadAt; }
    bool codexIsConnected() const override { return codexConnected; }
    QString codexConnectionStatus() const override { return codexStatus; }
    std::optional<QString> reminderStorageError() const override { return reminderError; }
    QStringList dueRecordIDs() const override { return dueRecords; }
    bool showSettings() const override { return settingsShown; }
    void setShowSettings(bool show) override;
    void setSettingsDestination(LuneSettingsPage destination) override;
    void settingsSheetShown() override;
    void settingsSheetDismissed() override;
};

} // namespace ferrolune
