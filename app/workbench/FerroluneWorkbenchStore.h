#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <functional>

namespace ferrolune {

class FerroluneStore;
class LuneAppSettings;

// The workbench's view of the application's store and settings. A change of either marks the
// state stale; it is built once when the store's publish turn comes (or at once when read, or
// after an intent) and published only when it differs from the last one.
class FerroluneWorkbenchStore final : public WorkbenchStoreOfIntents
{
    Q_OBJECT

public:
    // Both outlive this object.
    FerroluneWorkbenchStore(FerroluneStore& store, LuneAppSettings& settings, QObject* parent = nullptr);

    // Where a session's pop-out window is opened; nothing happens without one.
    void setPopoutOpener(std::function<void(const AgentSession&)> opener)
    {
        m_popoutOpener = std::move(opener);
    }

    const WorkbenchState& state() const override;
    // How often the state was built; the benchmark counts them per change.
    std::uint64_t builds() const { return m_builds; }
    Instant now() const override;
    void watchSession(const QString& sessionID) override;
    void unwatchSession(const QString& sessionID) override;

    void refresh() override;
    void setSearch(const QString& search) override;
    void setSessionFilter(const QString& filter) override;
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

    void scanAgentInstallations() override;
    void connectLocalAgent(const AgentProvider& provider) override;
    void refreshLocalAgent(const AgentProvider& provider) override;
    void disconnectLocalAgent(const AgentProvider& provider) override;
    void openLocalAgent(const AgentProvider& provider) override;
    void copyAgentConnectionCheck() override;
    void recoverCodexRuntime() override;
    bool setShowingDemoData(bool showing) override;
    void enableSessionsFeature() override;
    void enterConnections() override;
    void leaveConnections() override;
    void selectConversationFile(const QString& path, ConversationImportFormat format) override;
    std::optional<QString> importConversations(const ImportedConversationBatch& batch) override;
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
    void setLocalTokenHistory(bool enabled) override;

    void setContinuityFilter(const QString& filter) override;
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
    void followStore();
    void followWindowState();
    void followHooks();
    void followUsage();
    void followContinuity();
    // Ends every intent: what it changed is published before the intent returns.
    class Publishing
    {
    public:
        explicit Publishing(FerroluneWorkbenchStore& store) : m_store(store) {}
        ~Publishing() { m_store.publish(); }
        Q_DISABLE_COPY_MOVE(Publishing)

    private:
        FerroluneWorkbenchStore& m_store;
    };
    WorkbenchState build() const;
    // The sources changed: the state is built again at the store's next publish turn.
    void markStale();
    // Builds the state when stale and keeps it when it differs from the last one.
    void rebuild() const;
    // Rebuilds when stale and announces a state not announced yet.
    void publish();
    WorkbenchSessionsState sessionsState() const;
    WorkbenchSettingsState settingsState() const;
    WorkbenchDetailState detailState(const WorkbenchSessionsState& sessions) const;
    WorkbenchWindowState windowState() const;
    WorkbenchHooksState hooksState() const;
    void followConnections();
    WorkbenchConnectionsState connectionsState() const;
    WorkbenchConversationFileState conversationFileState() const;
    void followServiceForms();
    WorkbenchHarnessState harnessState() const;
    WorkbenchOpenCodeState openCodeState() const;
    void followSettingsPage();
    WorkbenchSettingsPageState settingsPageState() const;
    WorkbenchUsageState usageState() const;
    WorkbenchContinuityState continuityState() const;

    FerroluneStore& m_store;
    LuneAppSettings& m_settings;
    std::function<void(const AgentSession&)> m_popoutOpener;
    QHash<QString, int> m_watched;
    // The connections pages on screen; their shared import is dropped when the last one leaves.
    int m_connectionsHosts = 0;
    QList<LocalAgentConnection> m_diagnostics;
    std::optional<Instant> m_checkedAt;
    mutable WorkbenchState m_state;
    mutable bool m_stale = false;
    mutable bool m_unannounced = false;
    mutable std::uint64_t m_builds = 0;
};

} // namespace ferrolune
