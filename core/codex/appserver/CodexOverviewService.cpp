/*
 * Ties the epoch to the worker: a read carries the epoch of its call, and stop() makes that value
 * stale.
 */
#include "core/codex/appserver/CodexOverviewService.h"

#include "core/codex/appserver/CodexOverviewWorker.h"

namespace ferrolune {

CodexOverviewService::CodexOverviewService(std::optional<QString> executable, double timeout,
                                           std::function<double()> uptime)
    : m_epoch(std::make_shared<CodexOverviewEpoch>()),
      m_worker(
          std::make_unique<CodexOverviewWorker>(std::move(executable), timeout, m_epoch, std::move(uptime)))
{}

CodexOverviewService::~CodexOverviewService()
{
    stop();
}

QCoro::Task<CodexReadResult> CodexOverviewService::readOverview(bool sessionsEnabled, bool usageEnabled,
                                                                bool force)
{
    // The epoch is taken now, not when the queued job runs, so a stop() in between cancels this
    // read.
    return m_worker->read(sessionsEnabled, usageEnabled, force, m_epoch->value());
}

void CodexOverviewService::stop()
{
    // The epoch must move first, because the queued job closes only a client whose generation
    // differs from it.
    m_epoch->advance();
    m_worker->dropStaleClient();
}

int CodexOverviewService::failures() const
{
    return m_worker->failures();
}

double CodexOverviewService::retryAt() const
{
    return m_worker->retryAt();
}

} // namespace ferrolune
