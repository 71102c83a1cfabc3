#include "core/network/BoundedHttpRequest.h"

#include "core/network/BoundedHttpError.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>
#include <exception>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace ferrolune {

namespace {

std::optional<QString> utf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Header entries whose name and value are both text; others are left out.
QList<std::pair<QString, QString>> textHeaders(const QNetworkReply& reply)
{
    QList<std::pair<QString, QString>> headers;
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        auto textName = utf8Text(name);
        auto textValue = utf8Text(value);
        if (textName && textValue)
            headers.append({*textName, *textValue});
    }
    return headers;
}

// What the handlers of one exchange share with the awaiting coroutine.
struct Exchange
{
    BoundedHttpResponse response;
    qint64 maximumBytes = 0;
    bool headSeen = false;
    // Set by the first handler that ends the exchange early.
    std::exception_ptr failure;

    void fail(QNetworkReply& reply, std::exception_ptr error)
    {
        if (!failure)
            failure = std::move(error);
        reply.abort();
    }

    // Reads what has arrived, one byte past the cap at most, so an oversized body is told
    // apart from one of exactly the cap.
    void read(QNetworkReply& reply)
    {
        if (failure)
            return;
        const qint64 room = maximumBytes + 1 - response.body.size();
        if (room > 0)
            response.body.append(reply.read(std::min(room, reply.bytesAvailable())));
        if (response.body.size() > maximumBytes)
            fail(reply, std::make_exception_ptr(BoundedHttpError(BoundedHttpError::Case::responseTooLarge)));
    }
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

    request = prepared(request);
    request.setTransferTimeout(static_cast<int>(limits.transferTimeout.count()));

    // Deleted later: the reply may still be inside its own signal when the coroutine resumes.
    auto* manager = new QNetworkAccessManager;
    manager->setProxy(QNetworkProxy::NoProxy);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setAutoDeleteReplies(false);
    QNetworkReply* reply = manager->sendCustomRequest(request, method, body);

    auto exchange = std::make_shared<Exchange>();
    exchange->maximumBytes = limits.maximumBytes;
    QList<QMetaObject::Connection> connections;

    auto onHead = [exchange, reply, headCheck, cap = limits.maximumBytes] {
        if (exchange->headSeen || exchange->failure)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        exchange->headSeen = true;
        exchange->response.url = reply->url();
        exchange->response.statusCode = status.toInt();
        exchange->response.headers = textHeaders(*reply);
        try {
            if (headCheck)
                headCheck(exchange->response);
        } catch (...) {
            exchange->fail(*reply, std::current_exception());
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap)
            exchange->fail(*reply, std::make_exception_ptr(BoundedHttpError(Case::responseTooLarge)));
    };
    connections << QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onHead);
    connections << QObject::connect(reply, &QNetworkReply::readyRead, reply, [exchange, reply, onHead] {
        onHead();
        exchange->read(*reply);
    });

    auto* total = new QTimer(manager);
    total->setSingleShot(true);
    connections << QObject::connect(total, &QTimer::timeout, reply, [exchange, reply] {
        exchange->fail(*reply, std::make_exception_ptr(BoundedHttpError(Case::transportFailed)));
    });
    total->start(limits.totalTimeout);
    if (cancellation)
        connections << QObject::connect(
            cancellation.data(), &TaskCancellation::cancelled, reply, [exchange, reply] {
                exchange->fail(*reply, std::make_exception_ptr(BoundedHttpError(Case::cancelled)));
            });

    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);

    onHead();
    exchange->read(*reply);
    for (const auto& connection : std::as_const(connections))
        QObject::disconnect(connection);
    total->stop();
    const QNetworkReply::NetworkError error = reply->error();
    manager->deleteLater();

    if (exchange->failure)
        std::rethrow_exception(exchange->failure);
    if (cancellation && cancellation->isCancelled())
        throw BoundedHttpError(Case::cancelled);
    // An HTTP error status (401, 404, 500, …) is an answer; a failure below HTTP, or a
    // body cut short, is not.
    const bool httpStatusError =
        (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
        (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    if (!exchange->headSeen || (error != QNetworkReply::NoError && !httpStatusError))
        throw BoundedHttpError(Case::transportFailed);
    co_return std::move(exchange->response);
}

} // namespace ferrolune
