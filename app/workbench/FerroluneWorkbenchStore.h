#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <functional>

namespace ferrolune {

class FerroluneStore;
class LuneAppSettings;

// The workbench's view of the application's store and settings. Operations the store does not
// offer yet do nothing until it does.
class FerroluneWorkbenchStore final : public WorkbenchStore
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

    Instant now() const override;
    QList<AgentSession> sessions() const override;
    QList<AgentSession> filteredSessions() const override;
    bool showingDemoData() const override;
    QString search() const override;
    void setSearch(const QString& search) override;
    QString sessionFilter() const override;
    void setSessionFilter(const QString& filter) override;
    std::optional<QString> selectedSessionID() const override;
    void setSelectedSessionID(const std::optional<QString>& id) override;
    std::optional<CodexActivitySnapshot> codexActivity(const QString& sessionID) const override;
    bool codexHasMoreThreads() const override;
    qint64 sessionLimit() const override;
    bool animations() const override;
    bool popoutEnabled() const override;
    QString dateTimeText(Instant date) const override;
    QString clockText(Instant date) const override;
    QList<ContinuityRecord> visibleRecords() const override;
    std::optional<QString> codexHistoryLoadingSessionID() const override;
    SourceOpenAction sourceOpenAction(const AgentSession& session) const override;
    bool sourceIsOpening() const override;
    std::optional<QString> storageError() const override;
    bool codexCanSaveProgress(const QString& sessionID) const override;
    bool canReadHistory(const QString& sessionID) const override;
    std::optional<QString> codexHistoryError(const QString& sessionID) const override;
    std::optional<LiveTaskDetail> liveTaskDetail(const QString& sessionID) const override;
    bool codexConnectionEnabled() const override;
    qint64 messageLimit() const override;
    std::optional<Instant> codexHistoryReadAt(const QString& sessionID) const override;
    bool codexHistoryHasMore(const QString& sessionID) const override;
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
    WorkbenchPage page() const override;
    std::optional<WorkbenchUtilityPage> utilityPage() const override;
    void setUtilityPage(std::optional<WorkbenchUtilityPage> page) override;
    std::optional<LuneFeature> featureRoute() const override;
    void setFeatureRoute(std::optional<LuneFeature> feature) override;
    std::set<LuneFeature> enabledFeatures() const override;
    double finishedRetention() const override;
    std::optional<QString> toast() const override;
    std::optional<QString> importStorageError() const override;
    std::optional<QString> sourceOpenError() const override;
    std::optional<Instant> codexLastReadAt() const override;
    bool codexIsConnected() const override;
    QString codexConnectionStatus() const override;
    std::optional<QString> reminderStorageError() const override;
    QStringList dueRecordIDs() const override;
    bool showSettings() const override;
    void setShowSettings(bool show) override;
    void setSettingsDestination(LuneSettingsPage destination) override;
    void settingsSheetShown() override;
    void settingsSheetDismissed() override;

private:
    void followWindowState();

    FerroluneStore& m_store;
    LuneAppSettings& m_settings;
    std::function<void(const AgentSession&)> m_popoutOpener;
};

} // namespace ferrolune
