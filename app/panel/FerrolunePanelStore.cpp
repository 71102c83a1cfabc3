#include "app/panel/FerrolunePanelStore.h"

#include "app/store/CodexConnection.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/PanelFeed.h"
#include "app/store/SessionSources.h"
#include "app/store/SourceOpening.h"
#include "app/store/WorkBuddySource.h"

namespace ferrolune {

FerrolunePanelStore::FerrolunePanelStore(FerroluneStore& store, QObject* parent)
    : PanelStore(parent), m_store(store)
{
    SessionSources* sessions = store.sessionSources();
    connect(sessions, &SessionSources::sessionsChanged, this, &PanelStore::changed);
    connect(sessions, &SessionSources::showingDemoDataChanged, this, &PanelStore::changed);
    connect(store.codexConnection(), &CodexConnection::codexIsConnectedChanged, this, &PanelStore::changed);
    connect(store.codexLiveActivity(), &CodexLiveActivity::codexActivitiesChanged, this,
            &PanelStore::changed);
    connect(store.codexLiveActivity(), &CodexLiveActivity::codexModelConfigurationsChanged, this,
            &PanelStore::changed);
    connect(store.sourceOpening(), &SourceOpening::sourceOpenErrorChanged, this, &PanelStore::changed);
    connect(&store, &FerroluneStore::derivedStateChanged, this, &PanelStore::changed);
    connect(sessions, &SessionSources::usageChanged, this, &PanelStore::changed);
    connect(store.idleProjects(), &IdleProjects::idleBookChanged, this, &PanelStore::changed);
    connect(store.continuityRecords(), &ContinuityRecords::recordsChanged, this, &PanelStore::changed);
    connect(store.continuityRecords(), &ContinuityRecords::reminderInboxChanged, this, &PanelStore::changed);
    connect(store.localAgentConnections(), &LocalAgentConnections::localConnectionsChanged, this,
            &PanelStore::changed);
    connect(store.workBuddySource(), &WorkBuddySource::sourceChanged, this, &PanelStore::changed);
    connect(store.observationLifecycle(), &ObservationLifecycle::observationSessionsEnabledChanged, this,
            &PanelStore::changed);
    connect(store.observationLifecycle(), &ObservationLifecycle::observationUsageEnabledChanged, this,
            &PanelStore::changed);
}

PanelStoreState FerrolunePanelStore::state(Instant at) const
{
    PanelStoreState state;
    const SessionSources* sessions = m_store.sessionSources();
    state.showingDemoData = sessions->showingDemoData();
    state.codexIsConnected = m_store.codexConnection()->codexIsConnected();
    state.sourceOpenError = m_store.sourceOpening()->sourceOpenError();
    if (state.showingDemoData)
        return state;
    const PanelFeed* feed = m_store.panelFeed();
    state.liveTasks = feed->liveTaskDetails(at);
    state.overview = feed->panelOverview(state.liveTasks, at);
    state.deepSeekHarnessConnected = m_store.services().deepSeekHarnessServiceController->enabled();
    if (const std::optional<AgentResourceSnapshot> resources = feed->codexResources(at))
        state.codexResourcesObservedAt = resources->observedAt;
    state.idleProjectCount = static_cast<int>(m_store.idleProjects()->idleProjects().size());
    state.dueRecordCount = static_cast<int>(m_store.continuityRecords()->dueRecords().size());
    return state;
}

void FerrolunePanelStore::showPage(WorkbenchPage page)
{
    m_store.showPage(page);
}

void FerrolunePanelStore::openSession(const QString& id)
{
    m_store.sourceOpening()->openSession(id);
}

void FerrolunePanelStore::refreshCodexWhenChanged(double changed, double idle)
{
    m_store.codexConnection()->refreshCodexWhenChanged(changed, idle);
}

} // namespace ferrolune
