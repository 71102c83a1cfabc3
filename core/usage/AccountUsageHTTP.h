#pragma once

#include "core/usage/AccountUsageTransport.h"

#include <QList>
#include <QSslCertificate>
#include <chrono>
#include <optional>

namespace ferrolune {

// Sends a quota request over HTTPS with nothing shared between reads: a network manager per
// read, no redirect, cookie, cache or answered authentication, and a 512 KiB body cap.
class AccountUsageHTTP final : public AccountUsageTransport
{
public:
    static constexpr qint64 maximumBodyBytes = 524288;

    struct Deadlines
    {
        // Longest silence once the exchange started.
        std::chrono::milliseconds transfer{12000};
        // Longest whole exchange.
        std::chrono::milliseconds total{15000};
    };

    AccountUsageHTTP();
    // `trustedCertificates`, when given, replaces the system's certificate authorities.
    AccountUsageHTTP(Deadlines deadlines, std::optional<QList<QSslCertificate>> trustedCertificates);

    QCoro::Task<QByteArray> read(AccountUsageRequest request,
                                 QPointer<TaskCancellation> cancellation) override;

private:
    Deadlines m_deadlines;
    std::optional<QList<QSslCertificate>> m_trustedCertificates;
};

} // namespace ferrolune
