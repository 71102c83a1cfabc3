#include "core/servers/OpenCodeServerHTTP.h"

#include "core/model/Cancelled.h"
#include "core/network/BoundedHttpError.h"
#include "core/network/BoundedHttpRequest.h"
#include "core/servers/OpenCodeServerError.h"

namespace ferrolune {

QCoro::Task<QByteArray> OpenCodeServerHTTP::read(QNetworkRequest request,
                                                 QPointer<TaskCancellation> cancellation)
{
    // The head decides before any of the body is read; a too-long declaration is the server's
    // fault, a body that outgrows what it declared is a malformed answer.
    const auto checkHead = [](const BoundedHttpResponse& head) {
        if (head.statusCode == 401 || head.statusCode == 403)
            throw OpenCodeServerError(OpenCodeServerError::Case::authentication);
        if (head.statusCode != 200)
            throw OpenCodeServerError(OpenCodeServerError::Case::unavailable);
        for (const auto& [name, value] : head.headers) {
            if (name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0 &&
                value.trimmed().toLongLong() > bodyLimit)
                throw OpenCodeServerError(OpenCodeServerError::Case::unavailable);
        }
    };
    const BoundedHttpRequest::Limits limits{bodyLimit, m_timeouts.transfer, m_timeouts.total};
    try {
        BoundedHttpResponse response =
            co_await BoundedHttpRequest::run(std::move(request), "GET", {}, limits, cancellation, checkHead);
        co_return std::move(response.body);
    } catch (const BoundedHttpError& error) {
        if (error.reason() == BoundedHttpError::Case::cancelled)
            throw Cancelled();
        if (error.reason() == BoundedHttpError::Case::responseTooLarge)
            throw OpenCodeServerError(OpenCodeServerError::Case::invalidResponse);
        throw OpenCodeServerError(OpenCodeServerError::Case::unavailable);
    }
}

} // namespace ferrolune
