// The usage page's part of the adapter: the usage list, the account and Codex connections, and
// the page's intents.
#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/store/FerroluneStore.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/SessionSources.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/usage/AccountUsageReader.h"

namespace ferrolune {

// The page also shows Codex connection values whose connected, last-read and error signals are
// wired in followWindowState; removing them there would leave this page outdated too.
void FerroluneWorkbenchStore::followUsage()
{
    // Takes no arguments, so it fits each signal below whatever that signal carries.
    const auto stale = [this] { markStale(); };
    SessionSources* sources = m_store.sessionSources();
    // The loop works because both signals have the same member function type; one with other
    // parameters needs its own connect call.
    for (const auto signal : {&SessionSources::usageChanged, &SessionSources::accountUsageStatesChanged})
        connect(sources, signal, this, stale);
    connect(m_store.observationLifecycle(), &ObservationLifecycle::observationUsageEnabledChanged, this,
            stale);
    const StoreServices& services = m_store.services();
    connect(services.accountUsageController.get(), &AccountUsageControllerInterface::changed, this, stale);
    connect(services.codexUsageHistoryController.get(), &CodexUsageHistoryControllerInterface::changed, this,
            stale);
    connect(services.officialHookController.get(), &OfficialHookControllerInterface::changed, this, stale);
}

WorkbenchUsageState FerroluneWorkbenchStore::usageState() const
{
    const SessionSources& sources = *m_store.sessionSources();
    const CodexConnection& codex = *m_store.codexConnection();
    const StoreServices& services = m_store.services();
    const LuneUIConfiguration& configuration = m_settings.configuration();
    // Designated initializers must keep the order in which WorkbenchUsageState declares its
    // members, or the build fails. The Claude quota has two independent flags here: enabled is the
    // hook controller's setting, while connected only means that a usage snapshot exists.
    WorkbenchUsageState usage{
        .usage = sources.usage(),
        .showingDemoData = sources.showingDemoData(),
        .accountUsageStates = sources.accountUsageStates(),
        .isAvailable = {},
        .observationUsageEnabled = m_store.observationLifecycle()->observationUsageEnabled(),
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
    // Filled after the initializer because it needs one answer per provider. A provider that
    // AccountUsageReader does not list gets no entry, which a reader of the map must tell apart
    // from an entry that says false.
    for (const AgentProvider& provider : AccountUsageReader::providers())
        usage.isAvailable.insert(provider, services.accountUsageController->isAvailable(provider));
    return usage;
}

// Showing the page refreshes Codex only if CodexConnection finds it needed, but asks for all
// account readings each time.
void FerroluneWorkbenchStore::usagePageShown()
{
    // Declared before the work in this and the other intents, so it is destroyed after it, when
    // the method's changes have been made.
    const Publishing publishing(*this);
    m_store.codexConnection()->refreshCodexIfNeeded();
    m_store.services().accountUsageController->refreshAll();
}

void FerroluneWorkbenchStore::refreshCodex(bool force)
{
    const Publishing publishing(*this);
    m_store.codexConnection()->refreshCodex(force);
}

void FerroluneWorkbenchStore::refreshAccountUsage(const AgentProvider& provider)
{
    const Publishing publishing(*this);
    // Nothing is returned here; the controller's changed signal, followed in followUsage, marks
    // the state stale when it reports.
    m_store.services().accountUsageController->refresh(provider);
}

void FerroluneWorkbenchStore::setLocalTokenHistory(bool enabled)
{
    const Publishing publishing(*this);
    // The setting is changed before the rebuild below is started, and the lambda touches this one
    // field, so the rest of the configuration stays as it was.
    m_settings.update([enabled](LuneUIConfiguration& value) { value.localTokenHistory = enabled; });
    // The rebuild runs even when the settings could not be saved.
    m_store.sessionSources()->rebuildUsage();
}

} // namespace ferrolune
