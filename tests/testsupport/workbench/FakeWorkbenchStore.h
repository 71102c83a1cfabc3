#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

namespace ferrolune {

// A workbench store over a plain state: tests set parts of `next`, call `publish()` and read the
// intents the pages asked for from `calls`. It serves the intents of the pages listed below; a
// page's test serves any other page's intents with its own recorder (serve()). What the store derives is
// derived from `next` as the store would: the filtered sessions, the facts of the watched sessions, the
// records of the current mode, and the usage page's demo flag and Codex connection.
class FakeWorkbenchStore final : public WorkbenchStore,
                                 public WorkbenchPageIntents,
                                 public SessionsIntents,
                                 public BoardIntents,
                                 public WindowIntents,
                                 public QuickRoutesIntents,
                                 public HookIntents,
                                 public ConnectionsIntents,
                                 public ConversationImportIntents,
                                 public HarnessIntents,
                                 public OpenCodeIntents,
                                 public UsageIntents,
                                 public ContinuityIntents,
                                 public IdleProjectIntents,
                                 public SettingsIntents
{
    Q_OBJECT

public:
    // The intents of a page these do not serve come from `server`, which a page's test hands in.
    using WorkbenchStore::serve;

    // Every intent a page may ask for.
    enum class Intent
    {
        refresh,
        setSearch,
        setSessionFilter,
        setSelectedSessionID,
        openSourceAgent,
        copySourceTitle,
        openRecord,
        saveForLater,
        loadCodexHistory,
        openPopout,
        showConnections,
        openSession,
        showPage,
        openUrl,
        copyText,
        setUtilityPage,
        setFeatureRoute,
        setShowSettings,
        setSettingsDestination,
        settingsSheetShown,
        settingsSheetDismissed,
        runDiagnostics,
        persistPreferences,
        previewHooks,
        cancelHookPreview,
        applyHookPlan,
        pauseHooks,
        selectQuota,
        openHookBackupFolder,
        scanAgentInstallations,
        connectLocalAgent,
        refreshLocalAgent,
        disconnectLocalAgent,
        openLocalAgent,
        copyAgentConnectionCheck,
        recoverCodexRuntime,
        setShowingDemoData,
        enableSessionsFeature,
        selectConversationFile,
        importConversations,
        enterConnections,
        leaveConnections,
        refreshConversationFile,
        previewConversationFileAgain,
        confirmConversationFile,
        cancelConversationFileReading,
        disconnectConversationFile,
        connectHarness,
        readHarnessBalance,
        restoreHarnessConnection,
        rememberHarnessConnection,
        forgetHarnessConnection,
        connectOpenCode,
        disconnectOpenCode,
        finishGettingStarted,
        openDoubaoWork,
        usagePageShown,
        refreshCodex,
        refreshAccountUsage,
        setLocalTokenHistory,
        setUsageTab,
        setContinuityFilter,
        setSelectedRecordID,
        updateRecord,
        saveReminderTime,
        setRecordState,
        acknowledgeReminder,
        restoreReminder,
        reloadReminderInbox,
        setSelectedIdleProjectID,
        resumeIdleProject,
        snoozeIdleProject,
        dropIdleProjects,
        restoreIdleProject,
        setIdleThreshold,
        reloadIdleBook,
    };
    Q_ENUM(Intent)

    // One intent asked for, with what it named: sessions, records and projects by id, providers,
    // pages and formats by raw value, addresses, texts, switches and days as they came.
    struct Call
    {
        Intent intent;
        QVariantList arguments = {};

        friend bool operator==(const Call&, const Call&) = default;
    };

    explicit FakeWorkbenchStore(QObject* parent = nullptr);

    // Demo mode over DemoFixtures at `now`.
    static FakeWorkbenchStore* demo(Instant now, QObject* parent = nullptr);

    Instant clock = 800'000'000;
    // The state to publish. Its visible records hold both modes' records; its facts hold those
    // of any session, a default source action filled in.
    WorkbenchState next;
    // Every intent asked for, first first.
    QList<Call> calls;
    // The calls as "intent argument…" lines, for the Quick tests.
    QStringList callLines() const;
    // How often each session is watched now.
    QHash<QString, int> watched;

    // What the intents answer.
    std::optional<QString> openerRefusal;
    // Snoozing takes the project off the idle list and publishes, as the store does.
    bool snoozeRemovesProject = false;
    bool persistAccepts = true;
    bool updateAccepts = true;
    // setShowingDemoData refuses the switch, as a store that cannot save does.
    bool refuseDemoSwitch = false;
    std::optional<QString> importFailure;
    // The records the record intents were handed, latest last.
    QList<ContinuityRecord> recordArguments;
    QList<ImportedConversationBatch> importedBatches;
    // Kept until the test answers it.
    std::function<void(bool)> pendingDoubao;

    // Publishes the state `next` gives, when it differs from the last one published.
    void publish();
    // The facts `next` gives `session` while it is watched.
    WorkbenchSessionFacts factsOf(const AgentSession& session) const;

    // Derived from `next` at every call, so a test may set it before handing the store over.
    const WorkbenchState& state() const override;
    Instant now() const override { return clock; }
    void watchSession(const QString& sessionID) override;
    void unwatchSession(const QString& sessionID) override;

    void refresh() override;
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
    QCoro::Task<std::optional<QString>> openUrl(const QUrl& url) override;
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
    QCoro::Task<std::optional<QString>> openHookBackupFolder(AgentHookProvider provider) override;
    void scanAgentInstallations() override;
    void connectLocalAgent(const AgentProvider& provider) override;
    void refreshLocalAgent(const AgentProvider& provider) override;
    void disconnectLocalAgent(const AgentProvider& provider) override;
    QCoro::Task<std::optional<QString>> openLocalAgent(const AgentProvider& provider) override;
    void copyAgentConnectionCheck() override;
    void recoverCodexRuntime() override;
    bool setShowingDemoData(bool showing) override;
    void enableSessionsFeature() override;
    void selectConversationFile(const QString& path, ConversationImportFormat format) override;
    std::optional<QString> importConversations(const ImportedConversationBatch& batch) override;
    void enterConnections() override;
    void leaveConnections() override;
    void refreshConversationFile() override;
    void previewConversationFileAgain() override;
    void confirmConversationFile() override;
    void cancelConversationFileReading() override;
    void disconnectConversationFile() override;
    bool connectHarness(const QString& launchURL) override;
    void readHarnessBalance() override;
    void restoreHarnessConnection() override;
    void rememberHarnessConnection() override;
    void forgetHarnessConnection() override;
    void connectOpenCode(const QString& address, OpenCodeServerProtocol protocol,
                         const QString& password) override;
    void disconnectOpenCode() override;
    void finishGettingStarted() override;
    void openDoubaoWork(bool installed, std::function<void(bool)> done) override;
    void runDiagnostics() override;
    void persistPreferences(const UserPreferences& preferences) override;
    void usagePageShown() override;
    void refreshCodex(bool force) override;
    void refreshAccountUsage(const AgentProvider& provider) override;
    void setLocalTokenHistory(bool on) override;
    void setUsageTab(UsageTab tab) override;
    void setContinuityFilter(const QString& value) override;
    void setSelectedRecordID(const std::optional<QString>& id) override;
    bool updateRecord(const ContinuityRecord& record) override;
    bool saveReminderTime(const ContinuityRecord& record) override;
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
    WorkbenchState derived() const;
    void note(Intent intent, QVariantList arguments = {});
    bool replaceRecord(const ContinuityRecord& record);

    mutable WorkbenchState m_state;
    WorkbenchState m_published;
};

using WorkbenchIntent = FakeWorkbenchStore::Intent;
using WorkbenchCall = FakeWorkbenchStore::Call;

} // namespace ferrolune
