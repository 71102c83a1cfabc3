#include "app/store/ObservationLifecycle.h"

#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/Publish.h"
#include "app/store/SessionSources.h"
#include "app/store/WorkBuddySource.h"
#include "core/demo/DemoFixtures.h"
#include "core/sessions/common/AgentIntegration.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

ObservationLifecycle::ObservationLifecycle(StoreContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

ObservationLifecycle::~ObservationLifecycle()
{
    cancelLoop();
}

bool ObservationLifecycle::harnessWanted(bool sessionsEnabled) const
{
    if (m_terminating || !sessionsEnabled || m_suspended)
        return false;
    const auto states = m_context.services.directoryController->states();
    const auto state = states.constFind(AgentProvider::deepSeekHarness);
    return state != states.constEnd() && state->enabled;
}

bool ObservationLifecycle::tokenHistoryWanted(bool usageEnabled) const
{
    if (!usageEnabled || m_suspended || !m_context.codex->codexIsConnected())
        return false;
    const LuneAppSettingsInterface* settings = m_context.services.settings;
    return settings && settings->value().localTokenHistory.value_or(false);
}

void ObservationLifecycle::configureObservation(bool sessionsEnabled, bool usageEnabled,
                                                double refreshInterval)
{
    if (m_terminating)
        return;
    const bool changed = sessionsEnabled != m_sessionsEnabled || usageEnabled != m_usageEnabled;
    publish(this, m_sessionsEnabled, sessionsEnabled,
            &ObservationLifecycle::observationSessionsEnabledChanged);
    publish(this, m_usageEnabled, usageEnabled, &ObservationLifecycle::observationUsageEnabledChanged);

    const StoreServices& services = m_context.services;
    services.accountUsageController->configure(usageEnabled && !m_suspended);
    services.codexUsageHistoryController->configure(tokenHistoryWanted(usageEnabled));
    services.directoryController->configure(sessionsEnabled && !m_suspended);
    services.officialHookController->configure(sessionsEnabled, usageEnabled, !m_suspended);
    services.openCodeServerController->configure(sessionsEnabled && !m_suspended);
    services.deepSeekHarnessServiceController->configure(harnessWanted(sessionsEnabled));

    m_refreshInterval = std::isfinite(refreshInterval) ? std::clamp(refreshInterval, 5.0, 3600.0) : 60.0;
    cancelLoop();
    if (changed)
        applyFeatureChange(sessionsEnabled, usageEnabled);

    if (m_suspended || (!sessionsEnabled && !usageEnabled)) {
        m_context.codex->setCodexIsConnected(false);
        return;
    }
    if (sessionsEnabled && m_context.workBuddy->archive().enabled)
        m_context.workBuddy->observeWorkBuddyActivity();
    if (m_context.sessions->showingDemoData() && usageEnabled)
        m_context.sessions->setUsage(DemoFixtures::usage(m_context.now()));
    m_loop = std::make_shared<TaskCancellation>();
    runLoop(QPointer(this), m_refreshInterval, m_loop);
}

void ObservationLifecycle::applyFeatureChange(bool sessionsEnabled, bool usageEnabled)
{
    CodexConnection& codex = *m_context.codex;
    codex.stopReads();
    // A history read in progress is left to finish.
    if (codex.cacheLoaded() && !m_context.codexHistory->codexHistoryLoadingSessionID())
        codex.abandonRead(true);
    if (!sessionsEnabled) {
        m_context.codexLive->stopCodexActivity();
        m_context.workBuddy->stopWorkBuddyActivity();
        m_context.workBuddy->abandonDirectoryRead();
        m_context.localAgents->markWorkBuddyStopped();
    }
    if (!usageEnabled) {
        codex.clearArchiveUsage();
        m_context.sessions->setUsage({});
    }
    if (codex.cacheLoaded() && codex.archiveEnabled() && (sessionsEnabled || usageEnabled))
        codex.refreshCodex(true);
    if (sessionsEnabled && m_context.workBuddy->archive().enabled)
        m_context.workBuddy->refreshWorkBuddyDirectory(false);
}

void ObservationLifecycle::cancelLoop()
{
    if (m_loop)
        m_loop->cancel();
    m_loop.reset();
}

QCoro::Task<void> ObservationLifecycle::runLoop(QPointer<ObservationLifecycle> self, double period,
                                                std::shared_ptr<TaskCancellation> cancellation)
{
    while (self && !cancellation->isCancelled()) {
        const bool slept = co_await self->m_context.clock().sleep(period, cancellation);
        if (!slept || !self || cancellation->isCancelled())
            co_return;
        self->runLoopPass();
    }
}

void ObservationLifecycle::runLoopPass()
{
    const StoreServices& services = m_context.services;
    m_context.codex->refreshCodexWhenChanged(300, 1800);
    services.accountUsageController->refreshAll();
    for (const AgentProvider& provider : AgentIntegration::directoryProviders())
        services.directoryController->refresh(provider, false);
    m_context.workBuddy->refreshWorkBuddyDirectory(false);
}

void ObservationLifecycle::configureHistoryAccess(bool enabled)
{
    publish(this, m_historyAccessEnabled, enabled, &ObservationLifecycle::historyAccessEnabledChanged);
    if (!enabled && m_context.codexHistory->codexHistoryLoadingSessionID())
        m_context.codex->abandonRead(true);
}

} // namespace ferrolune
