#include "core/network/BoundedHttpRequest.h"

#include "core/network/BoundedHttpError.h"
#include "core/network/BoundedHttpExchange.h"

#include <memory>
#include <qcoro/qcorosignal.h>

namespace ferrolune {

namespace {

// Deletes later: the exchange may still be inside its own signal when the coroutine resumes.
struct LaterDeleter
{
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

QNetworkRequest BoundedHttpRequest::prepared(QNetworkRequest request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QCoro::Task<BoundedHttpResponse> BoundedHttpRequest::run(QNetworkRequest request, QByteArray method,
                                                         QByteArray body, Limits limits,
                                                         QPointer<TaskCancellation> cancellation,
                                                         HeadCheck headCheck)
{
    using Case = BoundedHttpError::Case;
    if (cancellation && cancellation->isCancelled())
        throw BoundedHttpError(Case::cancelled);

    auto exchange = std::unique_ptr<BoundedHttpExchange, LaterDeleter>(new BoundedHttpExchange(
        prepared(request), std::move(method), std::move(body), limits, std::move(headCheck)));
    QMetaObject::Connection cancelled;
    if (cancellation)
        cancelled = QObject::connect(
            cancellation.data(), &TaskCancellation::cancelled, exchange.get(), [target = exchange.get()] {
                target->fail(std::make_exception_ptr(BoundedHttpError(Case::cancelled)));
            });
    exchange->start();
    if (!exchange->isFinished())
        co_await qCoro(exchange.get(), &BoundedHttpExchange::finished);
    QObject::disconnect(cancelled);

    BoundedHttpResponse response = exchange->takeResponse();
    if (cancellation && cancellation->isCancelled())
        throw BoundedHttpError(Case::cancelled);
    co_return response;
}

} // namespace ferrolune
