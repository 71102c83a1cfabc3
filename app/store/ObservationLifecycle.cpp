/*
 * Turns the feature flags and the suspended and terminating states into on or off orders for the
 * controllers, and runs the periodic refresh. configureObservation is the centre: it writes the
 * flags into the shared ObservationState, configures the controllers and replaces the loop. The
 * loop is a coroutine that sleeps one period, runs a pass and repeats until its token is
 * cancelled. The reconfigure methods reapply one controller's decision from the stored flags.
 */
#include "app/store/ObservationLifecycle.h"

#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/Publish.h"
#include "app/store/SessionSources.h"
#include "app/store/WorkBuddySource.h"
#include "core/sessions/common/AgentIntegration.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

// m_state binds to the reference inside m_uses, so m_uses must stay declared before it in the
// class.
ObservationLifecycle::ObservationLifecycle(Uses uses, QObject* parent)
    : QObject(parent), m_uses(uses), m_state(m_uses.state)
{
    connect(&m_selectionTurn, &OncePerTurn::turned, this,
            [this] { m_uses.codexLive.followSelection(m_uses.sessions.selectedSessionID()); });
}

ObservationLifecycle::~ObservationLifecycle()
{
    // The coroutine holds its own share of the token, so dropping m_loop alone would not tell it
    // to stop.
    cancelLoop();
}

bool ObservationLifecycle::harnessWanted(bool sessionsEnabled) const
{
    if (m_state.terminating || !sessionsEnabled || m_state.suspended)
        return false;
    const auto states = m_uses.directoryController.states();
    // A provider missing from the directory states counts as switched off.
    const auto state = states.constFind(AgentProvider::deepSeekHarness);
    return state != states.constEnd() && state->enabled;
}

bool ObservationLifecycle::tokenHistoryWanted(bool usageEnabled) const
{
    if (!usageEnabled || m_state.suspended || !m_uses.codex.codexIsConnected())
        return false;
    const LuneAppSettingsInterface* settings = m_uses.settings;
    // Missing settings and a choice never made both count as off.
    return settings && settings->value().localTokenHistory.value_or(false);
}

void ObservationLifecycle::reconfigureHarness()
{
    m_uses.deepSeekHarnessServiceController.configure(harnessWanted(m_state.sessionsEnabled));
}

void ObservationLifecycle::reconfigureTokenHistory()
{
    m_uses.codexUsageHistoryController.configure(tokenHistoryWanted(m_state.usageEnabled));
}

void ObservationLifecycle::followSelection()
{
    m_selectionTurn.request();
}

void ObservationLifecycle::configureObservation(bool sessionsEnabled, bool usageEnabled,
                                                double refreshInterval)
{
    if (m_state.terminating)
        return;
    // Compared before the two publish calls below overwrite the old flags.
    const bool changed = sessionsEnabled != m_state.sessionsEnabled || usageEnabled != m_state.usageEnabled;
    publish(this, m_state.sessionsEnabled, sessionsEnabled,
            &ObservationLifecycle::observationSessionsEnabledChanged);
    publish(this, m_state.usageEnabled, usageEnabled, &ObservationLifecycle::observationUsageEnabledChanged);
    m_uses.accountUsageController.configure(usageEnabled && !m_state.suspended);
    m_uses.codexUsageHistoryController.configure(tokenHistoryWanted(usageEnabled));
    m_uses.directoryController.configure(sessionsEnabled && !m_state.suspended);
    m_uses.officialHookController.configure(sessionsEnabled, usageEnabled, !m_state.suspended);
    m_uses.openCodeServerController.configure(sessionsEnabled && !m_state.suspended);
    m_uses.deepSeekHarnessServiceController.configure(harnessWanted(sessionsEnabled));

    // 2 becomes 5 and 7200 becomes 3600. NaN and infinity become 60, since clamp would let NaN
    // through.
    m_state.refreshInterval =
        std::isfinite(refreshInterval) ? std::clamp(refreshInterval, 5.0, 3600.0) : 60.0;
    // Cancelled before the early return below, so no loop stays behind when observation is off.
    // Otherwise a new one starts with the new interval.
    cancelLoop();
    if (changed)
        applyFeatureChange(sessionsEnabled, usageEnabled);

    if (m_state.suspended || (!sessionsEnabled && !usageEnabled)) {
        m_uses.codex.setCodexIsConnected(false);
        return;
    }
    if (sessionsEnabled && m_uses.workBuddy.archive().enabled)
        m_uses.workBuddy.observeWorkBuddyActivity();
    // The sessions' source rebuilds its list from the state written above: demo usage again.
    if (m_uses.sessions.showingDemoData() && usageEnabled)
        m_uses.sessions.rebuildUsage();
    // A fresh token for the new loop: the old one stays cancelled for the coroutine that still
    // holds it.
    m_loop = std::make_shared<TaskCancellation>();
    runLoop(QPointer(this), m_state.refreshInterval, m_loop);
}

void ObservationLifecycle::applyFeatureChange(bool sessionsEnabled, bool usageEnabled)
{
    CodexConnection& codex = m_uses.codex;
    codex.stopReads();
    // A history read in progress is left to finish.
    if (codex.cacheLoaded() && !m_uses.codexHistory.codexHistoryLoadingSessionID())
        codex.abandonRead(true);
    if (!sessionsEnabled) {
        m_uses.codexLive.stopCodexActivity();
        m_uses.workBuddy.stopWorkBuddyActivity();
        m_uses.workBuddy.stopDirectoryReads();
    }
    if (!usageEnabled) {
        codex.clearArchiveUsage();
        // Usage is off in the state now: the rebuilt list is empty.
        m_uses.sessions.rebuildUsage();
    }
    // Reads were stopped above for both features, so whichever is still on needs a new one.
    if (codex.cacheLoaded() && codex.archiveEnabled() && (sessionsEnabled || usageEnabled))
        codex.refreshCodex(true);
    if (sessionsEnabled && m_uses.workBuddy.archive().enabled)
        m_uses.workBuddy.refreshWorkBuddyDirectory(false);
}

void ObservationLifecycle::cancelLoop()
{
    if (m_loop)
        m_loop->cancel();
    m_loop.reset();
}

// Static, with its arguments taken by value, because the coroutine can outlive the object: self
// turns null then, while the token stays valid.
QCoro::Task<void> ObservationLifecycle::runLoop(QPointer<ObservationLifecycle> self, double period,
                                                std::shared_ptr<TaskCancellation> cancellation)
{
    while (self && !cancellation->isCancelled()) {
        const bool slept = co_await self->m_uses.clock.sleep(period, cancellation);
        // The object may have gone or the loop been replaced during the sleep, so both are checked
        // again before the pass.
        if (!slept || !self || cancellation->isCancelled())
            co_return;
        self->runLoopPass();
    }
}

void ObservationLifecycle::runLoopPass()
{
    // The Pacing pair in seconds, 300 for changed and 1800 for idle, separate from the loop's own
    // period.
    m_uses.codex.refreshCodexWhenChanged(300, 1800);
    m_uses.accountUsageController.refreshAll();
    for (const AgentProvider& provider : AgentIntegration::directoryProviders())
        m_uses.directoryController.refresh(provider, false);
    m_uses.workBuddy.refreshWorkBuddyDirectory(false);
}

void ObservationLifecycle::configureHistoryAccess(bool enabled)
{
    publish(this, m_state.historyAccessEnabled, enabled, &ObservationLifecycle::historyAccessEnabledChanged);
    // Withdrawing access also abandons a history read that is still loading.
    if (!enabled && m_uses.codexHistory.codexHistoryLoadingSessionID())
        m_uses.codex.abandonRead(true);
}

} // namespace ferrolune
