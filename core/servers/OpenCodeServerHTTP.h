#pragma once

#include "core/servers/OpenCodeServerTransport.h"

#include <chrono>

namespace ferrolune {

// The transport to a real OpenCode server: a new network manager per request, no redirect,
// proxy, cookie or cache, tight time-outs and a hard cap on the body.
class OpenCodeServerHTTP final : public OpenCodeServerTransport
{
public:
    struct Timeouts
    {
        std::chrono::milliseconds transfer{4000};
        std::chrono::milliseconds total{6000};
    };

    OpenCodeServerHTTP() = default;
    explicit OpenCodeServerHTTP(Timeouts timeouts) : m_timeouts(timeouts) {}

    // Only a 200 answer gives its body; 401 and 403 throw authentication, a declared length
    // over the cap or any other failure unavailable, more bytes than the cap invalidResponse.
    QCoro::Task<QByteArray> read(QNetworkRequest request, QPointer<TaskCancellation> cancellation) override;

    static constexpr qint64 bodyLimit = 1048576;

private:
    Timeouts m_timeouts;
};

} // namespace ferrolune
