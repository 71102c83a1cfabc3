/*
 * Feeds the connections pages with one snapshot of agents, directories, accounts and imports, and
 * passes their intents on to the store's services. followConnections() ties the services' signals
 * to markStale(), and connectionsState() then reads everything afresh instead of patching an
 * earlier snapshot. The intents change nothing in the snapshot themselves: they act on a service
 * or the settings within a Publishing scope, and the next build reads the result back.
 * openDoubaoWork() is the exception, since it answers through a callback and leaves the state
 * alone.
 */
#include "app/design/LuneAppSettings.h"
#include "app/store/FerroluneStore.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/localization/LuneL.h"
#include "core/model/AgentCatalog.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The service, the action and the callback are taken by value because they must live in the
// coroutine's frame while the opening is suspended; references could dangle once the caller has
// returned.
QCoro::Task<void> openApplication(std::shared_ptr<SourceOpeningServiceInterface> service,
                                  SourceOpenAction action, std::function<void(bool)> done)
{
    bool opened = true;
    try {
        // A std::exception is turned into false here, so the callback is told of a failure instead
        // of the exception ending in a task that nobody awaits.
        co_await service->open(action);
    } catch (const std::exception&) {
        opened = false;
    }
    // The callback stands outside the try block, so an exception thrown by the callback itself is
    // not mistaken for a failed opening. It is called unchecked and must not be empty.
    done(opened);
}

} // namespace

void FerroluneWorkbenchStore::followConnections()
{
    // A value that connectionsState() reads needs a signal here or another route to markStale(),
    // otherwise a change to it can stay unseen until something else makes the state stale. Passing
    // this as the context ends the connections together with this object.
    const auto stale = [this] { markStale(); };
    const StoreServices& services = m_store.services();
    connect(services.directoryController.get(), &LocalDirectoryControllerInterface::changed, this, stale);
    connect(services.accountUsageController.get(), &AccountUsageControllerInterface::changed, this, stale);
    connect(m_store.localAgentConnections(), &LocalAgentConnections::localConnectionsChanged, this, stale);
    connect(m_store.codexLiveActivity(), &CodexLiveActivity::codexRuntimeHealthChanged, this, stale);
    connect(m_store.observationLifecycle(), &ObservationLifecycle::observationSessionsEnabledChanged, this,
            stale);
    connect(m_store.observationLifecycle(), &ObservationLifecycle::observationUsageEnabledChanged, this,
            stale);
    ConversationFiles* files = m_store.conversationFiles();
    connect(files, &ConversationFiles::fileOperationRunningChanged, this, stale);
    connect(files, &ConversationFiles::importStorageErrorChanged, this, stale);
    connect(files, &ConversationFiles::fileConnectionChanged, this, stale);
}

WorkbenchConnectionsState FerroluneWorkbenchStore::connectionsState() const
{
    const StoreServices& services = m_store.services();
    const LocalAgentConnections& agents = *m_store.localAgentConnections();
    const CodexLiveActivity& live = *m_store.codexLiveActivity();
    WorkbenchConnectionsState state;
    // One entry per catalog descriptor, in catalog order, whether or not the agent is connected.
    for (const AgentDescriptor& descriptor : AgentCatalog::all())
        state.connections.append(agents.localConnection(descriptor.provider, true));
    state.installations = services.directoryController->installations();
    // The map is held in a local so that both iterators of the loop belong to the same container;
    // calling states() once for each of them could pair iterators of two different copies.
    const auto directories = services.directoryController->states();
    // The error is reduced to its reason text, and a directory without an error gets nullopt.
    for (auto it = directories.cbegin(); it != directories.cend(); ++it)
        state.directories.insert(it.key(),
                                 {it->enabled, it->error ? std::optional(it->error->reason()) : std::nullopt,
                                  it->skippedFiles, it->limited});
    state.scanning = services.directoryController->scanning();
    state.detectedAgentCount = agents.detectedAgentCount();
    state.observationSessionsEnabled = m_store.observationLifecycle()->observationSessionsEnabled();
    state.codexRuntimeStatusLabel = live.codexRuntimeStatusLabel();
    state.codexRuntimeNeedsAttention = live.codexRuntimeNeedsAttention();
    state.codexRuntimeConnecting = live.codexRuntimeHealth() == CodexRuntimeHealth::connecting;
    const auto accounts = services.accountUsageController->states();
    const AccountUsageState kimi = accounts.value(AgentProvider::kimiCode);
    // value() gives a default state for an account that is not in the map, so contains() is asked
    // as well. Without an entry, or with an entry that has no snapshot yet, the quota counts as
    // not readable.
    state.kimiQuotaReadable = accounts.contains(AgentProvider::kimiCode) && kimi.snapshot.has_value();
    state.kimiQuotaError = kimi.error;
    state.workBuddyCreditsError = accounts.value(AgentProvider::workBuddy).error;
    state.importedSessionCount = static_cast<int>(m_store.conversationFiles()->importedSessions().size());
    state.fileOperationRunning = m_store.conversationFiles()->fileOperationRunning();
    state.onboardingCompleted = m_settings.configuration().onboardingCompleted;
    return state;
}

void FerroluneWorkbenchStore::scanAgentInstallations()
{
    // The guard has to be a named local: it then lives until the method returns and spans the
    // service call, while an unnamed temporary would be gone before scan() started.
    const Publishing publishing(*this);
    m_store.services().directoryController->scan();
}

void FerroluneWorkbenchStore::connectLocalAgent(const AgentProvider& provider)
{
    const Publishing publishing(*this);
    m_store.localAgentConnections()->connectLocalAgent(provider);
}

void FerroluneWorkbenchStore::refreshLocalAgent(const AgentProvider& provider)
{
    const Publishing publishing(*this);
    m_store.localAgentConnections()->refreshLocalAgent(provider);
}

void FerroluneWorkbenchStore::disconnectLocalAgent(const AgentProvider& provider)
{
    const Publishing publishing(*this);
    m_store.localAgentConnections()->disconnectLocalAgent(provider);
}

void FerroluneWorkbenchStore::openLocalAgent(const AgentProvider& provider)
{
    const Publishing publishing(*this);
    m_store.sourceOpening()->openLocalAgent(provider);
}

void FerroluneWorkbenchStore::copyAgentConnectionCheck()
{
    const Publishing publishing(*this);
    m_store.localAgentConnections()->copyAgentConnectionCheck();
}

void FerroluneWorkbenchStore::recoverCodexRuntime()
{
    const Publishing publishing(*this);
    m_store.codexLiveActivity()->recoverCodexRuntime();
}

bool FerroluneWorkbenchStore::setShowingDemoData(bool showing)
{
    const Publishing publishing(*this);
    m_store.conversationFiles()->setShowingDemoData(showing);
    // The source is asked again after the change, so the result tells whether the request took
    // effect. If true was asked for and the source still reports false, the caller gets false.
    return m_store.sessionSources()->showingDemoData() == showing;
}

void FerroluneWorkbenchStore::enableSessionsFeature()
{
    // Inserting the feature leaves the other enabled features as they are, and doing it twice
    // changes nothing more.
    const Publishing publishing(*this);
    m_settings.update(
        [](LuneUIConfiguration& configuration) { configuration.enabled.insert(LuneFeature::sessions); });
}

void FerroluneWorkbenchStore::finishGettingStarted()
{
    // One guard covers all the steps below, the settings change as well as the navigation.
    const Publishing publishing(*this);
    m_settings.update([](LuneUIConfiguration& configuration) { configuration.onboardingCompleted = true; });
    m_store.setUtilityPage(std::nullopt);
    m_settings.setFeatureRoute(std::nullopt);
    // The page changes only when the sessions feature is enabled; otherwise the utility page and
    // the feature route are cleared and the current page stays.
    if (m_settings.configuration().enabled.contains(LuneFeature::sessions))
        m_store.setPage(WorkbenchPage::sessions);
}

// The task is not kept, so the callback is the only report of the outcome. A QCoro task starts
// running at once, so the callback may already be called before this method returns.
void FerroluneWorkbenchStore::openDoubaoWork(bool installed, std::function<void(bool)> done)
{
    // Whether the application is installed is not checked here; the caller's answer travels along
    // in the action.
    SourceOpenAction action{LuneL(u"打开豆包工作"_s), installed, LuneL(u"打开应用"_s),
                            SourceDestination::of(SourceDestination::Kind::doubaoWorkApplication)};
    openApplication(m_store.services().sourceOpeningService(AgentProvider::doubaoWork), std::move(action),
                    std::move(done));
}

} // namespace ferrolune
