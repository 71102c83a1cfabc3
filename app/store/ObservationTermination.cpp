/*
 * Stops observation for sleep, which wake undoes, and for quit, which is final. Both set the state
 * first and then share stopLifecycleObservation. The waiting form of quit first lets a pending
 * Codex disconnect save and the harness credential changes finish, and calls prepareForTermination
 * once both are through; a failure leaves observation running.
 */
#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ConversationFiles.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/Publish.h"
#include "app/store/SessionSources.h"
#include "app/store/WorkBuddySource.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

// Sleep, wake and the orderly stop at quit.

void ObservationLifecycle::handleSystemSleep()
{
    if (m_state.suspended || m_state.terminating)
        return;
    // Set before the stop, because the usage rebuilt there depends on it.
    setSuspended(true);
    stopLifecycleObservation();
}

void ObservationLifecycle::handleSystemWake()
{
    if (!m_state.suspended || m_state.terminating)
        return;
    // Cleared first, since configureObservation would otherwise configure the controllers as still
    // suspended.
    setSuspended(false);
    configureObservation(m_state.sessionsEnabled, m_state.usageEnabled, m_state.refreshInterval);
    // The flags passed above equal the stored ones, so configureObservation saw no feature change
    // and started no refresh; that is done here.
    CodexConnection& codex = m_uses.codex;
    if (codex.cacheLoaded() && codex.archiveEnabled())
        codex.refreshCodex(true);
    if (m_uses.workBuddy.archive().enabled)
        m_uses.workBuddy.refreshWorkBuddyDirectory(false);
}

void ObservationLifecycle::setSuspended(bool suspended)
{
    if (m_state.suspended == suspended)
        return;
    m_state.suspended = suspended;
    Q_EMIT observationSuspendedChanged();
}

// The feature flags and the Codex connection's enabled flag stay as they were, so that wake
// restores the same configuration.
void ObservationLifecycle::stopLifecycleObservation()
{
    CodexConnection& codex = m_uses.codex;
    codex.stopReads();
    m_uses.openCodeServerController.configure(false);
    m_uses.deepSeekHarnessServiceController.configure(false);
    m_uses.officialHookController.configure(false, false, false);
    m_uses.directoryController.configure(false);
    m_uses.workBuddy.stopWorkBuddyActivity();
    cancelLoop();
    m_uses.accountUsageController.configure(false);
    m_uses.codexUsageHistoryController.configure(false);
    if (codex.cacheLoaded())
        codex.abandonRead(false);
    codex.setCodexIsConnected(false);
    m_uses.codexHistory.setCodexHistoryLoadingSessionID(std::nullopt);
    m_uses.codexLive.stopCodexActivity();
    codex.clearArchiveUsage();
    // Suspended in the state now: the rebuilt list is empty.
    m_uses.sessions.rebuildUsage();
    m_uses.workBuddy.stopDirectoryReads();
}

void ObservationLifecycle::prepareForTermination()
{
    if (m_state.terminating)
        return;
    // Set before any signal goes out, so that a receiver already sees termination and a later wake
    // or configureObservation returns at once.
    m_state.terminating = true;
    setSuspended(true);
    stopLifecycleObservation();
    if (!m_uses.codex.cacheLoaded())
        m_uses.codex.fenceCacheLoad();
    m_uses.files.cancelFileOperation();
    Q_EMIT terminationStarted();
}

namespace {

// Reports through a shared box so that the waiter can poll with a deadline. An empty box means the
// save is still running. Box and token are shared because either side may end first.
QCoro::Task<void> flushInto(QPointer<CodexConnection> codex, std::shared_ptr<std::optional<bool>> box,
                            std::shared_ptr<TaskCancellation> cancellation)
{
    if (!codex)
        co_return;
    const bool saved = co_await codex->flushCodexDisconnect(cancellation);
    // Once the waiter has given up, a late result is dropped.
    if (!cancellation->isCancelled())
        *box = saved;
}

} // namespace

QCoro::Task<bool>
ObservationLifecycle::prepareForTerminationAfterSaving(double timeout,
                                                       std::shared_ptr<TaskCancellation> cancellation)
{
    if (!cancellation)
        cancellation = std::make_shared<TaskCancellation>();
    publish(this, m_terminationError, std::optional<QString>(),
            &ObservationLifecycle::terminationErrorChanged);
    if (m_state.terminating)
        co_return true;
    QPointer self(this);
    QPointer<CodexConnection> codex = &m_uses.codex;
    if (codex->disconnectSavePending() && !codex->archiveEnabled()) {
        auto box = std::make_shared<std::optional<bool>>();
        auto save = std::make_shared<TaskCancellation>();
        // Not awaited: it runs alongside the polling loop below.
        flushInto(codex, box, save);
        const double start = m_uses.clock.uptime();
        // A timeout of -1 becomes 0, so only a save already finished at the first check counts; a
        // non-finite one becomes 5 seconds.
        const double budget = std::isfinite(timeout) ? std::max(timeout, 0.0) : 5.0;
        while (true) {
            // The result is looked at before the deadline, so a save that finished during the last
            // sleep still counts. An empty box equals neither false nor true.
            if (!self || cancellation->isCancelled() || *box == false) {
                save->cancel();
                co_return false;
            }
            if (*box == true) {
                save->cancel();
                break;
            }
            if (m_uses.clock.uptime() >= start + budget) {
                codex->markCacheWritePending();
                save->cancel();
                co_return false;
            }
            co_await m_uses.clock.sleep(0.02, cancellation);
        }
    }
    DeepSeekHarnessServiceControllerInterface* harness = &m_uses.deepSeekHarnessServiceController;
    const bool ok = co_await harness->finishCredentialChanges(timeout);
    // The object may be gone after the wait, so no member is touched before this check.
    if (!self)
        co_return false;
    if (ok) {
        prepareForTermination();
        co_return true;
    }
    // Nothing has been stopped yet, so the application carries on and shows this error.
    publish(this, m_terminationError, harness->credentialError(),
            &ObservationLifecycle::terminationErrorChanged);
    co_return false;
}

} // namespace ferrolune
