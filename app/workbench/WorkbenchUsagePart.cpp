/*
 * Builds the usage page's state and carries out the page's requests. build() reads the store, its
 * services and the settings, and changes none of them. The intents pass each request to the object
 * that owns the data, under a Publishing guard. They do not mark the state stale themselves, so
 * the guard's publish() rebuilds only if something else has marked it.
 */
#include "app/workbench/WorkbenchUsagePart.h"

#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/store/FerroluneStore.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/SessionSources.h"
#include "core/model/AgentCatalog.h"
#include "core/usage/AccountUsageReader.h"

namespace ferrolune {

void WorkbenchUsagePart::build(WorkbenchState& state) const
{
    const SessionSources& sources = *store().sessionSources();
    const CodexConnection& codex = *store().codexConnection();
    const StoreServices& services = store().services();
    const LuneUIConfiguration& configuration = settings().configuration();
    UsageIntents::State& usage = state.page<UsageIntents>();
    // Assigning the whole struct drops what the page state held before. The loops below therefore
    // start from an empty hash and an empty list; without this, append() could list a source
    // twice.
    usage = {
        .usage = sources.usage(),
        .tab = store().usageTab(),
        .showingDemoData = sources.showingDemoData(),
        .accountUsageStates = sources.accountUsageStates(),
        .isAvailable = {},
        .connectedSources = {},
        .observationUsageEnabled = store().observationLifecycle()->observationUsageEnabled(),
        .codexIsConnected = codex.codexIsConnected(),
        .codexIsRefreshing = codex.codexIsRefreshing(),
        .codexConnectionError = codex.codexConnectionError(),
        .codexLastReadAt = codex.codexLastReadAt(),
        .codexConnectionStatus = codex.codexConnectionStatus(),
        .claudeQuotaEnabled = services.officialHookController->isQuotaEnabled(AgentHookProvider::claude),
        .claudeQuotaConnected = services.officialHookController->usageSnapshot().has_value(),
        .historyError = services.codexUsageHistoryController->error(),
        .historyBytesLeft = services.codexUsageHistoryController->bytesLeft(),
        .localTokenHistory = configuration.localTokenHistory,
        .quotaRemaining = configuration.quotaRemaining,
        .quotaCountdown = configuration.quotaCountdown,
    };
    // Providers outside this list get no entry, so a reader must treat a missing key apart from a
    // stored false.
    for (const AgentProvider& provider : AccountUsageReader::providers())
        usage.isAvailable.insert(provider, services.accountUsageController->isAvailable(provider));
    // The connections page's own decision of what is connected.
    const LocalAgentConnections& agents = *store().localAgentConnections();
    // The connected sources come out in the catalog's order, whatever order they were connected
    // in.
    for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
        if (agents.localConnection(descriptor.provider, false).isEnabled)
            usage.connectedSources.append(descriptor.provider);
    }
}

void WorkbenchUsagePart::usagePageShown()
{
    // Lives to the end of the method, so publishing follows both refresh calls and not each one.
    const Publishing publishing(turn());
    store().codexConnection()->refreshCodexIfNeeded();
    store().services().accountUsageController->refreshAll();
}

void WorkbenchUsagePart::refreshCodex(bool force)
{
    const Publishing publishing(turn());
    store().codexConnection()->refreshCodex(force);
}

void WorkbenchUsagePart::setUsageTab(UsageTab tab)
{
    const Publishing publishing(turn());
    // When the store emits usageTabChanged, the window part marks the state stale and publishes at
    // once, so a new tab goes out without a markStale() here.
    store().setUsageTab(tab);
}

void WorkbenchUsagePart::refreshAccountUsage(const AgentProvider& provider)
{
    const Publishing publishing(turn());
    store().services().accountUsageController->refresh(provider);
}

void WorkbenchUsagePart::setLocalTokenHistory(bool enabled)
{
    const Publishing publishing(turn());
    // The lambda edits one field in place and leaves the other settings as they are. It runs
    // before the usage is rebuilt.
    settings().update([enabled](LuneUIConfiguration& value) { value.localTokenHistory = enabled; });
    // The rebuild runs even when the settings could not be saved.
    store().sessionSources()->rebuildUsage();
}

} // namespace ferrolune
