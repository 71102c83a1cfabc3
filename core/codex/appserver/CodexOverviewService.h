#pragma once

#include "core/codex/appserver/CodexOverviewEpoch.h"
#include "core/codex/appserver/CodexReadResult.h"
#include "platform/UptimeClock.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

class CodexOverviewWorker;

// The store's one way to read the Codex overview: reads run one at a time on a worker thread
// that keeps one app-server alive between them, drains it while idle and backs off after
// failures. stop() abandons every read of the current epoch.
class CodexOverviewService final
{
public:
    // `uptime` is the monotonic clock the back-off is measured on.
    CodexOverviewService(std::optional<QString> executable, double timeout,
                         std::function<double()> uptime = &UptimeClock::uptime);
    // Stops, then waits for the worker to close its client.
    ~CodexOverviewService();
    CodexOverviewService(const CodexOverviewService&) = delete;
    CodexOverviewService& operator=(const CodexOverviewService&) = delete;

    // Throws CodexReadError, or Cancelled when the epoch moved or nothing was asked for. An
    // unforced read during the back-off fails with requestFailed and starts nothing.
    QCoro::Task<CodexReadResult> readOverview(bool sessionsEnabled, bool usageEnabled, bool force);
    // Returns at once, taking only the epoch's lock and the worker's queue.
    void stop();

    // Consecutive failures (at most 8) and the uptime before which unforced reads fail.
    int failures() const;
    double retryAt() const;

private:
    std::shared_ptr<CodexOverviewEpoch> m_epoch;
    std::unique_ptr<CodexOverviewWorker> m_worker;
};

} // namespace ferrolune
