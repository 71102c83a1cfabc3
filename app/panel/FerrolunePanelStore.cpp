#include "app/panel/FerrolunePanelStore.h"

#include "app/panel/PanelDemoFeed.h"
#include "app/store/CodexConnection.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/DeepSeekHarnessServiceControllerInterface.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/LuneAppSettingsInterface.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/PanelFeed.h"
#include "app/store/SessionSources.h"
#include "app/store/SourceOpening.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"

#include <QSet>
#include <utility>

namespace ferrolune {

FerrolunePanelStore::FerrolunePanelStore(FerroluneStore& store, QObject* parent)
    : PanelStore(parent), m_store(store)
{
    const ObservationLifecycle* observation = store.observationLifecycle();
    connect(observation, &ObservationLifecycle::observationSuspendedChanged, this,
            [this, observation] { m_woke = !observation->observationSuspended(); });
    // Once per event-loop turn, however many of the store's parts one change moved; not for
    // what only the workbench shows.
    connect(store.publishTurn(), &PublishTurn::turned, this, [this](PublishTurn::Reach reach) {
        if (std::exchange(m_woke, false))
            Q_EMIT woke();
        else if (reach == PublishTurn::Reach::everyView)
            Q_EMIT changed();
    });
    // The state's texts are made in the interface language as it is built; a switch moves no
    // part of the store, so the panel hears of it directly, in the switch's own turn.
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &FerrolunePanelStore::changed);
}

PanelStoreState FerrolunePanelStore::state(Instant at) const
{
    ++m_builds;
    PanelStoreState state;
    const SessionSources* sessions = m_store.sessionSources();
    state.showingDemoData = sessions->showingDemoData();
    state.codexIsConnected = m_store.codexConnection()->codexIsConnected();
    state.sourceOpenError = m_store.sourceOpening()->sourceOpenError();
    state.sourceIsOpening = m_store.sourceOpening()->sourceIsOpening();
    state.codexRuntimeNeedsAttention = m_store.codexLiveActivity()->codexRuntimeNeedsAttention();
    state.codexRuntimeStatusLabel = m_store.codexLiveActivity()->codexRuntimeStatusLabel();
    state.reminderInboxFailed = m_store.continuityRecords()->reminderInbox().storageError().has_value();
    if (state.showingDemoData) {
        PanelDemoFeed::fill(state, sessions->sessions(), sessions->usage(),
                            m_store.continuityRecords()->visibleRecords(), at);
        return state;
    }
    const PanelFeed* feed = m_store.panelFeed();
    state.liveTasks = sessions->liveTasks();
    state.overview = feed->panelOverview(state.liveTasks, at);
    for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
        if (m_store.localAgentConnections()->localConnection(descriptor.provider, false).isConnected)
            ++state.connectedAgentCount;
    }
    const DeepSeekHarnessServiceControllerInterface* harness =
        m_store.services().deepSeekHarnessServiceController.get();
    state.deepSeekHarnessConnected = harness->connected();
    state.deepSeekHarnessBalanceRefreshing = harness->balanceRefreshing();
    state.codexResources = feed->codexResources(at);
    if (state.codexResources)
        state.codexResourcesObservedAt = state.codexResources->observedAt;
    state.idleProjects = m_store.idleProjects()->idleProjects();
    state.dueRecords = m_store.continuityRecords()->dueRecords();
    state.idleProjectCount = static_cast<int>(state.idleProjects.size());
    state.dueRecordCount = static_cast<int>(state.dueRecords.size());
    QSet<QString> taskIDs;
    for (const LiveTaskDetail& task : std::as_const(state.liveTasks))
        taskIDs.insert(task.id);
    for (const AgentSession& session : sessions->sessions()) {
        if (taskIDs.contains(session.id) && !state.sourceActions.contains(session.id))
            state.sourceActions.insert(session.id, m_store.sourceOpening()->sourceOpenAction(session));
        if (!session.isDemo && !state.providerSessions.contains(session.provider))
            state.providerSessions.insert(session.provider, session.id);
    }
    return state;
}

void FerrolunePanelStore::showPage(WorkbenchPage page)
{
    m_store.showPage(page);
}

void FerrolunePanelStore::showUsageTrend()
{
    m_store.showPage(WorkbenchPage::usage);
    m_store.setUsageTab(UsageTab::trend);
}

void FerrolunePanelStore::openSession(const QString& id)
{
    m_store.sourceOpening()->openSession(id);
}

void FerrolunePanelStore::refreshCodexWhenChanged(double changed, double idle)
{
    m_store.codexConnection()->refreshCodexWhenChanged(changed, idle);
}

void FerrolunePanelStore::openRecord(const QString& id)
{
    m_store.continuityRecords()->openRecord(id);
}

void FerrolunePanelStore::openIdleProjects()
{
    m_store.idleProjects()->openIdleProjects(std::nullopt);
}

void FerrolunePanelStore::setContinuityFilter(const QString& filter)
{
    m_store.continuityRecords()->setContinuityFilter(filter);
}

void FerrolunePanelStore::setSelectedIdleProjectID(const QString& id)
{
    m_store.idleProjects()->setSelectedIdleProjectID(id);
}

void FerrolunePanelStore::showConnections()
{
    if (LuneAppSettingsInterface* settings = m_store.services().settings)
        settings->setFeatureRoute(std::nullopt);
    m_store.setUtilityPage(WorkbenchUtilityPage::connections);
}

void FerrolunePanelStore::showSettings()
{
    m_store.setShowSettings(true);
}

void FerrolunePanelStore::recoverCodexRuntime()
{
    m_store.codexLiveActivity()->recoverCodexRuntime();
}

void FerrolunePanelStore::openSourceAgent(const QString& id)
{
    for (const AgentSession& session : m_store.sessionSources()->sessions()) {
        if (session.id == id) {
            m_store.sourceOpening()->openSourceAgent(session);
            return;
        }
    }
}

void FerrolunePanelStore::readDeepSeekHarnessBalance()
{
    m_store.services().deepSeekHarnessServiceController->readBalance();
}

void FerrolunePanelStore::requestTurn()
{
    m_store.publishTurn()->request();
}

} // namespace ferrolune
