/*
 * Runs reads and idle drains as jobs on one serial queue, sharing a client that is started by the
 * first read needing it. The epoch is compared before and after a read, so a stopped read neither
 * starts work nor delivers its result. Failures close the client and lengthen the back-off, while
 * cancellation only closes it.
 */
#include "core/codex/appserver/CodexOverviewWorker.h"

#include "core/model/Cancelled.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ferrolune {

namespace {
constexpr std::chrono::seconds drainInterval(1);
constexpr double firstBackOffSeconds = 5;
} // namespace

CodexOverviewWorker::CodexOverviewWorker(std::optional<QString> executable, double timeout,
                                         std::shared_ptr<CodexOverviewEpoch> epoch,
                                         std::function<double()> uptime)
    : m_executable(std::move(executable)), m_timeout(timeout), m_epoch(std::move(epoch)),
      m_uptime(std::move(uptime))
{}

QCoro::Task<CodexReadResult> CodexOverviewWorker::read(bool sessions, bool usage, bool force,
                                                       quint64 generation)
{
    return m_queue.submit(
        [this, sessions, usage, force, generation] { return runRead(sessions, usage, force, generation); });
}

void CodexOverviewWorker::dropStaleClient()
{
    m_queue.post([this] { closeStaleClient(); });
}

void CodexOverviewWorker::closeStaleClient()
{
    if (m_clientGeneration && *m_clientGeneration != m_epoch->value()) {
        close();
        clearBackOff();
    }
}

CodexReadResult CodexOverviewWorker::runRead(bool sessions, bool usage, bool force, quint64 generation)
{
    if (m_epoch->value() != generation || (!sessions && !usage))
        throw Cancelled();
    // This precedes the back-off test because dropping a client of an earlier epoch also clears
    // the back-off.
    closeStaleClient();
    if (!force && m_retryAt.load() > m_uptime())
        throw CodexReadError(CodexReadErrorCase::requestFailed);
    try {
        if (!m_client) {
            // The probe holds its own reference to the epoch and compares it with the generation
            // this client was started for.
            const std::shared_ptr<CodexOverviewEpoch> epoch = m_epoch;
            m_client = std::make_unique<CodexReadOnlyClient>(
                m_executable, m_timeout, [epoch, generation] { return epoch->value() != generation; });
            m_clientGeneration = generation;
            scheduleDrain();
        }
        CodexReadResult result = m_client->readOverview(sessions, usage);
        // The epoch may have moved while the client was reading; the finished answer is then
        // discarded.
        if (m_epoch->value() != generation)
            throw Cancelled();
        clearBackOff();
        return result;
    } catch (const Cancelled&) {
        close();
        throw;
    } catch (...) {
        close();
        backOff();
        throw;
    }
}

void CodexOverviewWorker::scheduleDrain()
{
    // Each drain schedules the next one only after it succeeds, so the chain ends with the client.
    m_queue.runAfter(drainInterval, [this] { drainIdle(); });
}

void CodexOverviewWorker::drainIdle()
{
    if (!m_client)
        return;
    try {
        m_client->drainIdleNotifications();
        scheduleDrain();
    } catch (const Cancelled&) {
        close();
    } catch (...) {
        close();
        backOff();
    }
}

void CodexOverviewWorker::backOff()
{
    const int failures = std::min(m_failures.load() + 1, maximumFailures);
    m_failures = failures;
    // The waits are 5, 10, 20, 40, 80 and 160 seconds; the seventh would be 320 and is cut to 300,
    // as is the eighth.
    m_retryAt =
        m_uptime() + std::min(firstBackOffSeconds * std::pow(2.0, failures - 1), maximumBackOffSeconds);
}

void CodexOverviewWorker::clearBackOff()
{
    m_failures = 0;
    m_retryAt = 0;
}

void CodexOverviewWorker::close()
{
    // A drain left over from this client would otherwise run on the next one, which schedules its
    // own.
    m_queue.cancelTimed();
    // Closing may wait about five seconds for a stubborn child.
    m_client.reset();
    m_clientGeneration.reset();
}

} // namespace ferrolune
