#include "core/usage/AccountUsageHTTP.h"

#include "core/model/Cancelled.h"
#include "core/network/BoundedHttpError.h"
#include "core/network/BoundedHttpRequest.h"
#include "core/usage/AccountUsageReadError.h"

#include <QSslConfiguration>

namespace ferrolune {

namespace {

using Case = AccountUsageReadError::Case;

// Refuses the answer from its head, before any body byte is read.
void checkHead(const BoundedHttpResponse& head)
{
    switch (head.statusCode) {
    case 200:
        break;
    case 401:
        throw AccountUsageReadError(Case::signInExpired);
    case 403:
        throw AccountUsageReadError(Case::accessDenied);
    default:
        throw AccountUsageReadError(Case::requestFailed);
    }
    // An announced length over the cap is a failed request; a body that grows past it while
    // streaming is a changed format (below).
    for (const auto& [name, value] : head.headers) {
        if (name.compare(QLatin1StringView("Content-Length"), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qint64 length = value.trimmed().toLongLong(&ok);
        if (!ok || length > AccountUsageHTTP::maximumBodyBytes)
            throw AccountUsageReadError(Case::requestFailed);
    }
}

} // namespace

AccountUsageHTTP::AccountUsageHTTP() : AccountUsageHTTP(Deadlines(), std::nullopt) {}

AccountUsageHTTP::AccountUsageHTTP(Deadlines deadlines,
                                   std::optional<QList<QSslCertificate>> trustedCertificates)
    : m_deadlines(deadlines), m_trustedCertificates(std::move(trustedCertificates))
{}

QCoro::Task<QByteArray> AccountUsageHTTP::read(AccountUsageRequest request,
                                               QPointer<TaskCancellation> cancellation)
{
    if (m_trustedCertificates) {
        QSslConfiguration tls = request.request.sslConfiguration();
        tls.setCaCertificates(*m_trustedCertificates);
        request.request.setSslConfiguration(tls);
    }
    const BoundedHttpRequest::Limits limits{maximumBodyBytes, m_deadlines.transfer, m_deadlines.total};
    try {
        BoundedHttpResponse response =
            co_await BoundedHttpRequest::run(std::move(request.request), std::move(request.method),
                                             std::move(request.body), limits, cancellation, checkHead);
        co_return std::move(response.body);
    } catch (const AccountUsageReadError&) {
        throw;
    } catch (const BoundedHttpError& error) {
        switch (error.reason()) {
        case BoundedHttpError::Case::cancelled:
            throw Cancelled();
        case BoundedHttpError::Case::responseTooLarge:
            throw AccountUsageReadError(Case::invalidResponse);
        case BoundedHttpError::Case::transportFailed:
            break;
        }
    }
    throw AccountUsageReadError(Case::requestFailed);
}

} // namespace ferrolune
