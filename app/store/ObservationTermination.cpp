#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ConversationFiles.h"
#include "app/store/FerroluneStore.h"
#include "app/store/LocalAgentConnections.h"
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
    if (m_suspended || m_terminating)
        return;
    m_suspended = true;
    stopLifecycleObservation();
}

void ObservationLifecycle::handleSystemWake()
{
    if (!m_suspended || m_terminating)
        return;
    m_suspended = false;
    configureObservation(m_sessionsEnabled, m_usageEnabled, m_refreshInterval);
    CodexConnection& codex = *m_context.codex;
    if (codex.cacheLoaded() && codex.archiveEnabled())
        codex.refreshCodex(true);
    if (m_context.workBuddy->archive().enabled)
        m_context.workBuddy->refreshWorkBuddyDirectory(false);
}

// The feature flags and the Codex connection's enabled flag stay as they were, so that wake
// restores the same configuration.
void ObservationLifecycle::stopLifecycleObservation()
{
    const StoreServices& services = m_context.services;
    CodexConnection& codex = *m_context.codex;
    codex.stopReads();
    services.openCodeServerController->configure(false);
    services.deepSeekHarnessServiceController->configure(false);
    services.officialHookController->configure(false, false, false);
    services.directoryController->configure(false);
    m_context.workBuddy->stopWorkBuddyActivity();
    cancelLoop();
    services.accountUsageController->configure(false);
    services.codexUsageHistoryController->configure(false);
    if (codex.cacheLoaded())
        codex.abandonRead(false);
    codex.setCodexIsConnected(false);
    m_context.codexHistory->setCodexHistoryLoadingSessionID(std::nullopt);
    m_context.codexLive->stopCodexActivity();
    codex.clearArchiveUsage();
    m_context.sessions->setUsage({});
    m_context.workBuddy->abandonDirectoryRead();
    m_context.localAgents->markWorkBuddyStopped();
}

void ObservationLifecycle::setTerminationError(std::optional<QString> error)
{
    publish(this, m_terminationError, std::move(error), &ObservationLifecycle::terminationErrorChanged);
}

void ObservationLifecycle::prepareForTermination()
{
    if (m_terminating)
        return;
    m_terminating = true;
    m_suspended = true;
    stopLifecycleObservation();
    if (!m_context.codex->cacheLoaded())
        m_context.codex->fenceCacheLoad();
    m_context.files->cancelFileOperation();
    m_context.store->cancelToast();
}

namespace {

QCoro::Task<void> flushInto(QPointer<CodexConnection> codex, std::shared_ptr<std::optional<bool>> box,
                            std::shared_ptr<TaskCancellation> cancellation)
{
    if (!codex)
        co_return;
    const bool saved = co_await codex->flushCodexDisconnect(cancellation);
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
    if (m_terminating)
        co_return true;
    QPointer self(this);
    QPointer<CodexConnection> codex = m_context.codex;
    if (codex->disconnectSavePending() && !codex->archiveEnabled()) {
        auto box = std::make_shared<std::optional<bool>>();
        auto save = std::make_shared<TaskCancellation>();
        flushInto(codex, box, save);
        const double start = m_context.clock().uptime();
        const double budget = std::isfinite(timeout) ? std::max(timeout, 0.0) : 5.0;
        while (true) {
            if (!self || cancellation->isCancelled() || *box == false) {
                save->cancel();
                co_return false;
            }
            if (*box == true) {
                save->cancel();
                break;
            }
            if (m_context.clock().uptime() >= start + budget) {
                codex->markCacheWritePending();
                save->cancel();
                co_return false;
            }
            co_await m_context.clock().sleep(0.02, cancellation);
        }
    }
    DeepSeekHarnessServiceControllerInterface* harness =
        m_context.services.deepSeekHarnessServiceController.get();
    const bool ok = co_await harness->finishCredentialChanges(timeout);
    if (!self)
        co_return false;
    if (ok) {
        prepareForTermination();
        co_return true;
    }
    publish(this, m_terminationError, harness->credentialError(),
            &ObservationLifecycle::terminationErrorChanged);
    co_return false;
}

} // namespace ferrolune
