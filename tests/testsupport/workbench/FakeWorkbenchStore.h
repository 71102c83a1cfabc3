#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace ferrolune {

// A workbench store over plain fields: tests set what the store would publish, call `publish()`
// and read the operations the pages called from `calls`. The state is built from the fields.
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
    // The official hook connections, published as they stand.
    WorkbenchHooksState hookState;
    // What the settings window reads; persistPreferences takes a change only while accepting.
    WorkbenchSettingsPageState settingsPage;
    bool persistAccepts = true;
    // The usage page's fields; its demo flag and Codex connection come from the fields above.
    WorkbenchUsageState usage;
    // The continuity page's part, published as it stands; the intents below change it.
    WorkbenchContinuityState continuity;
    // What updateRecord answers, and the records the intents were handed, latest last.
    bool updateAccepts = true;
    QList<ContinuityRecord> recordArguments;

    // Publishes the state the fields describe, when it differs from the last one published.
    void publish();
    // The facts the fields give `session`.
    WorkbenchSessionFacts factsOf(const AgentSession& session) const;
    // How often each session is watched now.
    QHash<QString, int> watched;

    // Built from the fields at every call, so a test may set them before handing the store over.
    const WorkbenchState& state() const override;
    Instant now() const override { return clock; }
    void watchSession(const QString& sessionID) override;
    void unwatchSession(const QString& sessionID) override;
    void refresh() override { publish(); }
    void setSearch(const QString& search) override;
    void setSessionFilter(const QString& value) override;
    void setSelectedSessionID(const std::optional<QString>& id) override;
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
    void setUtilityPage(std::optional<WorkbenchUtilityPage> page) override;
    void setFeatureRoute(std::optional<LuneFeature> feature) override;
    void setShowSettings(bool show) override;
    void setSettingsDestination(LuneSettingsPage destination) override;
    void settingsSheetShown() override;
    void settingsSheetDismissed() override;
    void previewHooks(AgentHookProvider provider, bool enableQuota, bool removing) override;
    void cancelHookPreview() override;
    void applyHookPlan(bool backupConsent) override;
    void pauseHooks(AgentHookProvider provider) override;
    void selectQuota(const std::optional<QString>& id) override;
    void openHookBackupFolder() override;

    // The connections page: the state the fields give and the intents recorded in `calls`.
    WorkbenchConnectionsState connectionsState;
    // setShowingDemoData refuses the switch, as a store that cannot save does.
    bool refuseDemoSwitch = false;
    std::optional<QString> importFailure;
    bool doubaoOpens = true;
    QList<ImportedConversationBatch> importedBatches;
    std::function<void(bool)> pendingDoubao;
    void scanAgentInstallations() override;
    void connectLocalAgent(const AgentProvider& provider) override;
    void refreshLocalAgent(const AgentProvider& provider) override;
    void disconnectLocalAgent(const AgentProvider& provider) override;
    void openLocalAgent(const AgentProvider& provider) override;
    void copyAgentConnectionCheck() override;
    void recoverCodexRuntime() override;
    bool setShowingDemoData(bool showing) override;
    void enableSessionsFeature() override;
    void selectConversationFile(const QString& path, ConversationImportFormat format) override;
    std::optional<QString> importConversations(const ImportedConversationBatch& batch) override;
    void leaveConnections() override;
    void finishGettingStarted() override;
    // Kept in pendingDoubao until the test answers it.
    void openDoubaoWork(bool installed, std::function<void(bool)> done) override;
    void runDiagnostics() override;
    void persistPreferences(const UserPreferences& preferences) override;
    void usagePageShown() override;
    void refreshCodex(bool force) override;
    void refreshAccountUsage(const AgentProvider& provider) override;
    // Records the setting, then "rebuildUsage", as the store would run them.
    void setLocalTokenHistory(bool on) override;
    void setContinuityFilter(const QString& value) override;
    void setSelectedRecordID(const std::optional<QString>& id) override;
    bool updateRecord(const ContinuityRecord& record) override;
    void setRecordState(const ContinuityRecord& record, ContinuityRecord::State state) override;
    void acknowledgeReminder(const QString& recordID, const ReminderOccurrence& expected) override;
    void restoreReminder(const QString& recordID, const ReminderOccurrence& expected) override;
    void reloadReminderInbox() override;
    void setSelectedIdleProjectID(const std::optional<QString>& id) override;
    void resumeIdleProject(const IdleProject& project) override;
    void snoozeIdleProject(const IdleProject& project, int days) override;
    void dropIdleProjects(const QList<IdleProject>& projects) override;
    void restoreIdleProject(const QString& key) override;
    void setIdleThreshold(int days) override;
    void reloadIdleBook() override;

private:
    WorkbenchState build() const;

    mutable WorkbenchState m_state;
    WorkbenchState m_published;
};

} // namespace ferrolune
