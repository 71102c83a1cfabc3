#pragma once

#include "core/codex/CodexSerialQueue.h"
#include "core/codex/appserver/CodexOverviewEpoch.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"

#include <QCoroTask>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

// The overview service's serial side: one reusable client, its idle drain, and the back-off
// after failures. Everything but the epoch and the reported back-off lives on its thread.
class CodexOverviewWorker final
{
public:
    CodexOverviewWorker(std::optional<QString> executable, double timeout,
                        std::shared_ptr<CodexOverviewEpoch> epoch, std::function<double()> uptime);
    CodexOverviewWorker(const CodexOverviewWorker&) = delete;
    CodexOverviewWorker& operator=(const CodexOverviewWorker&) = delete;

    QCoro::Task<CodexReadResult> read(bool sessions, bool usage, bool force, quint64 generation);
    // Closes a client of an earlier epoch and clears the back-off, on the worker's thread.
    void dropStaleClient();

    int failures() const { return m_failures.load(); }
    double retryAt() const { return m_retryAt.load(); }

    static constexpr int maximumFailures = 8;
    static constexpr double maximumBackOffSeconds = 300;

private:
    CodexReadResult runRead(bool sessions, bool usage, bool force, quint64 generation);
    void closeStaleClient();
    void drainIdle();
    void scheduleDrain();
    void backOff();
    void clearBackOff();
    void close();

    const std::optional<QString> m_executable;
    const double m_timeout;
    const std::shared_ptr<CodexOverviewEpoch> m_epoch;
    const std::function<double()> m_uptime;
    std::unique_ptr<CodexReadOnlyClient> m_client;
    std::optional<quint64> m_clientGeneration;
    // Written on the worker's thread only; atomic so they can be reported from any.
    std::atomic<int> m_failures = 0;
    std::atomic<double> m_retryAt = 0;
    // Last, so its thread ends before the state its jobs use.
    CodexSerialQueue m_queue;
};

} // namespace ferrolune
