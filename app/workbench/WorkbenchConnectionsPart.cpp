/*
 * Fills the connections page's state from the store's controllers and carries out what that page
 * asks. build() copies facts from the directory, account, Codex and conversation file owners into
 * one value, while the intents forward to those same owners, so this part keeps no copy of its
 * own. Intents that change the store hold a Publishing object for their whole body. Opening Doubao
 * Work differs: it runs as a coroutine and answers through a callback.
 */
#include "app/workbench/WorkbenchConnectionsPart.h"

#include "app/design/LuneAppSettings.h"
#include "app/store/FerroluneStore.h"
#include "core/localization/LuneL.h"
#include "core/model/AgentCatalog.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// Takes its arguments by value so that the coroutine frame owns them: the service, the action and
// the callback must outlive the caller, which does not await the task.
QCoro::Task<void> openApplication(std::shared_ptr<SourceOpeningServiceInterface> service,
                                  SourceOpenAction action, std::function<void(bool)> done)
{
    bool opened = true;
    try {
        co_await service->open(action);
    } catch (const std::exception&) {
        // The kind of failure is dropped here, since the callback takes just a yes or no.
        opened = false;
    }
    done(opened);
}

} // namespace

void WorkbenchConnectionsPart::build(WorkbenchState& built) const
{
    const StoreServices& services = store().services();
    const LocalAgentConnections& agents = *store().localAgentConnections();
    const CodexLiveActivity& live = *store().codexLiveActivity();
    ConnectionsIntents::State& state = built.page<ConnectionsIntents>();
    // Starts from an empty state, because the loops below append and insert; without the reset
    // each build would add the connections again.
    state = {};
    for (const AgentDescriptor& descriptor : AgentCatalog::all())
        state.connections.append(agents.localConnection(descriptor.provider, true));
    state.installations = services.directoryController->installations();
    const auto directories = services.directoryController->states();
    // Reduces each directory state to what the cards compare and show; the error object shrinks to
    // its reason.
    for (auto it = directories.cbegin(); it != directories.cend(); ++it)
        state.directories.insert(it.key(),
                                 {it->enabled, it->error ? std::optional(it->error->reason()) : std::nullopt,
                                  it->skippedFiles, it->emptyFiles, it->limited});
    state.scanning = services.directoryController->scanning();
    state.observationSessionsEnabled = store().observationLifecycle()->observationSessionsEnabled();
    state.codexRuntimeStatusLabel = live.codexRuntimeStatusLabel();
    state.codexRuntimeNeedsAttention = live.codexRuntimeNeedsAttention();
    state.codexRuntimeConnecting = live.codexRuntimeHealth() == CodexRuntimeHealth::connecting;
    const auto accounts = services.accountUsageController->states();
    // value() yields a default state for an account that is not listed, so the errors below can be
    // read without a check.
    const AccountUsageState kimi = accounts.value(AgentProvider::kimiCode);
    state.kimiQuotaReadable = accounts.contains(AgentProvider::kimiCode) && kimi.snapshot.has_value();
    state.kimiQuotaError = kimi.error;
    state.workBuddyCreditsError = accounts.value(AgentProvider::workBuddy).error;
    state.importedSessionCount = static_cast<int>(store().conversationFiles()->importedSessions().size());
    state.fileOperationRunning = store().conversationFiles()->fileOperationRunning();
    state.onboardingCompleted = settings().configuration().onboardingCompleted;
}

void WorkbenchConnectionsPart::scanAgentInstallations()
{
    const Publishing publishing(turn());
    store().services().directoryController->scan();
}

void WorkbenchConnectionsPart::refreshLocalAgent(const AgentProvider& provider)
{
    const Publishing publishing(turn());
    store().localAgentConnections()->refreshLocalAgent(provider);
}

void WorkbenchConnectionsPart::disconnectLocalAgent(const AgentProvider& provider)
{
    const Publishing publishing(turn());
    store().localAgentConnections()->disconnectLocalAgent(provider);
}

void WorkbenchConnectionsPart::copyAgentConnectionCheck()
{
    const Publishing publishing(turn());
    store().localAgentConnections()->copyAgentConnectionCheck();
}

void WorkbenchConnectionsPart::recoverCodexRuntime()
{
    const Publishing publishing(turn());
    store().codexLiveActivity()->recoverCodexRuntime();
}

bool WorkbenchConnectionsPart::setShowingDemoData(bool showing)
{
    const Publishing publishing(turn());
    store().conversationFiles()->setShowingDemoData(showing);
    // Reads the mode back instead of assuming success: asked for true while the sources still
    // report false, this returns false. The value is computed before the Publishing object is
    // destroyed.
    return store().sessionSources()->showingDemoData() == showing;
}

void WorkbenchConnectionsPart::enableSessionsFeature()
{
    const Publishing publishing(turn());
    settings().update(
        [](LuneUIConfiguration& configuration) { configuration.enabled.insert(LuneFeature::sessions); });
}

void WorkbenchConnectionsPart::finishGettingStarted()
{
    const Publishing publishing(turn());
    // Completion is recorded first, then the utility page and the feature route are cleared so
    // that neither stays over the page. The sessions page is chosen only if its feature is
    // enabled; otherwise the current page stays.
    settings().update([](LuneUIConfiguration& configuration) { configuration.onboardingCompleted = true; });
    store().setUtilityPage(std::nullopt);
    settings().setFeatureRoute(std::nullopt);
    if (settings().configuration().enabled.contains(LuneFeature::sessions))
        store().setPage(WorkbenchPage::sessions);
}

void WorkbenchConnectionsPart::openDoubaoWork(bool installed, std::function<void(bool)> done)
{
    // The caller's finding becomes the action's availability. With installed false,
    // SourceOpeningService::open throws before launching anything, and done receives false.
    SourceOpenAction action{LuneL(u"打开豆包工作"_s), installed, LuneL(u"打开应用"_s),
                            SourceDestination::of(SourceDestination::Kind::doubaoWorkApplication)};
    openApplication(store().services().sourceOpeningService(AgentProvider::doubaoWork), std::move(action),
                    std::move(done));
}

} // namespace ferrolune
