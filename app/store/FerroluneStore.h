#pragma once

#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/ConversationFiles.h"
#include "app/store/IdleProjects.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/ObservationState.h"
#include "app/store/PanelFeed.h"
#include "app/store/PublishTurn.h"
#include "app/store/SessionSources.h"
#include "app/store/SourceOpening.h"
#include "app/store/StoreServices.h"
#include "app/store/WorkBuddySource.h"
#include "app/store/WorkbenchPage.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace ferrolune {

// The one source of state for every view: the page fields, the toast, and one collaborator per
// concern, built in a fixed order over the services the shell assembles.
class FerroluneStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ferrolune::WorkbenchPage page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(std::optional<QString> toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(ferrolune::SessionSources* sessionSources READ sessionSources CONSTANT)
    Q_PROPERTY(ferrolune::ObservationLifecycle* observationLifecycle READ observationLifecycle CONSTANT)
    Q_PROPERTY(ferrolune::CodexConnection* codexConnection READ codexConnection CONSTANT)
    Q_PROPERTY(ferrolune::CodexHistory* codexHistory READ codexHistory CONSTANT)
    Q_PROPERTY(ferrolune::CodexLiveActivity* codexLiveActivity READ codexLiveActivity CONSTANT)
    Q_PROPERTY(ferrolune::LocalAgentConnections* localAgentConnections READ localAgentConnections CONSTANT)
    Q_PROPERTY(ferrolune::WorkBuddySource* workBuddySource READ workBuddySource CONSTANT)
    Q_PROPERTY(ferrolune::PanelFeed* panelFeed READ panelFeed CONSTANT)
    Q_PROPERTY(ferrolune::ContinuityRecords* continuityRecords READ continuityRecords CONSTANT)
    Q_PROPERTY(ferrolune::IdleProjects* idleProjects READ idleProjects CONSTANT)
    Q_PROPERTY(ferrolune::SourceOpening* sourceOpening READ sourceOpening CONSTANT)
    Q_PROPERTY(ferrolune::ConversationFiles* conversationFiles READ conversationFiles CONSTANT)

public:
    // Never fails: every file it cannot read shows in the state of the part that owns it.
    explicit FerroluneStore(StoreServices services, QObject* parent = nullptr);
    ~FerroluneStore() override;
    Q_DISABLE_COPY_MOVE(FerroluneStore)

    WorkbenchPage page() const { return m_page; }
    void setPage(WorkbenchPage page);
    const std::optional<WorkbenchUtilityPage>& utilityPage() const { return m_utilityPage; }
    void setUtilityPage(std::optional<WorkbenchUtilityPage> page);
    // Every navigation to a main page: the utility page and the settings' feature route go even
    // when `page` is already shown, so the page becomes visible.
    void showPage(WorkbenchPage page);
    // The usage page's tab; a main page shown anew starts on the quota tab.
    UsageTab usageTab() const { return m_usageTab; }
    void setUsageTab(UsageTab tab);
    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    const std::optional<QString>& toast() const { return m_toast; }

    // Shows `message` for 3 s; a newer message replaces it and restarts the time.
    void notify(const QString& message);
    void cancelToast();

    SessionSources* sessionSources() { return &m_sessions; }
    ObservationLifecycle* observationLifecycle() { return &m_observation; }
    CodexConnection* codexConnection() { return &m_codex; }
    CodexHistory* codexHistory() { return &m_codexHistory; }
    CodexLiveActivity* codexLiveActivity() { return &m_codexLive; }
    LocalAgentConnections* localAgentConnections() { return &m_localAgents; }
    WorkBuddySource* workBuddySource() { return &m_workBuddy; }
    PanelFeed* panelFeed() { return &m_panel; }
    ContinuityRecords* continuityRecords() { return &m_continuity; }
    IdleProjects* idleProjects() { return &m_idle; }
    SourceOpening* sourceOpening() { return &m_opening; }
    ConversationFiles* conversationFiles() { return &m_files; }
    // Turns once after the store, its parts or its services announced changes: the views' one
    // rebuild per event-loop turn. A reader with state of its own requests a turn when that changes.
    PublishTurn* publishTurn() { return &m_publishTurn; }

    // The owned services, for views and the shell.
    const StoreServices& services() const { return m_services; }
    const QString& dataDirectory() const { return m_services.dataDirectory; }

Q_SIGNALS:
    void pageChanged();
    void utilityPageChanged();
    void usageTabChanged();
    void showSettingsChanged();
    void toastChanged();
    // Explicit change announcements of state not held in a property (controllers' lists).
    void derivedStateChanged();

private:
    void construct();
    void wireChangeCallbacks();
    void wireLiveEvidence();
    void wirePublishTurn();
    void takeDirectoryData();
    void takeImportedData();
    void dismissToast();
    static QCoro::Task<void> clearToast(QPointer<FerroluneStore> self,
                                        std::shared_ptr<TaskCancellation> cancellation);

    // Declared first: the parts below are destroyed before the services they share. Each part
    // is handed the parts it calls before they are built; none calls another while being built.
    StoreServices m_services;
    // What the observation switchboard decided: written by it, read by every part.
    ObservationState m_observationState;
    // Outlives the parts, which may announce a change while they are destroyed.
    PublishTurn m_publishTurn;
    SessionSources m_sessions;
    ObservationLifecycle m_observation;
    CodexConnection m_codex;
    CodexHistory m_codexHistory;
    CodexLiveActivity m_codexLive;
    LocalAgentConnections m_localAgents;
    WorkBuddySource m_workBuddy;
    PanelFeed m_panel;
    ContinuityRecords m_continuity;
    IdleProjects m_idle;
    SourceOpening m_opening;
    ConversationFiles m_files;

    WorkbenchPage m_page = WorkbenchPage::usage;
    std::optional<WorkbenchUtilityPage> m_utilityPage;
    UsageTab m_usageTab = UsageTab::quota;
    bool m_showSettings = false;
    std::optional<QString> m_toast;
    std::shared_ptr<TaskCancellation> m_toastTask;
};

} // namespace ferrolune
