#pragma once

#include "core/harness/DeepSeekHarnessServiceTransport.h"

#include <chrono>

namespace ferrolune {

// The transport to a real dsh web service: a new network manager per request and a new
// WebSocket per socket, never a proxy, a cookie jar, a cache or a stored credential.
class DeepSeekHarnessURLSessionTransport final : public DeepSeekHarnessServiceTransport
{
public:
    struct Timeouts
    {
        // Longest silence of a request, and the wait for a pong.
        std::chrono::milliseconds idle{8000};
        // Longest HTTP exchange in all.
        std::chrono::milliseconds request{10000};
        // Longest life of a socket (seven days).
        std::chrono::milliseconds socket{std::chrono::hours(24 * 7)};
    };

    DeepSeekHarnessURLSessionTransport() = default;
    explicit DeepSeekHarnessURLSessionTransport(Timeouts timeouts) : m_timeouts(timeouts) {}

    QCoro::Task<DeepSeekHarnessServiceResponse> request(DeepSeekHarnessServiceRequest request,
                                                        qint64 maximumBytes,
                                                        QPointer<TaskCancellation> cancellation) override;
    QCoro::Task<std::shared_ptr<DeepSeekHarnessServiceSocket>>
    openSocket(DeepSeekHarnessServiceRequest request, QPointer<TaskCancellation> cancellation) override;

private:
    Timeouts m_timeouts;
};

} // namespace ferrolune
