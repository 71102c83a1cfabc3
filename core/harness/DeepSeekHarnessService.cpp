#include "core/harness/DeepSeekHarnessService.h"

#include "core/model/Cancelled.h"
#include "hooksupport/Instant.h"
#include "hooksupport/Uuid.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace ferrolune {

namespace {

using Case = DeepSeekHarnessServiceError::Case;

// Closes a socket nobody waits for any more; the frame keeps it alive until it is closed.
QCoro::Task<void> closeDetached(std::shared_ptr<DeepSeekHarnessServiceSocket> socket)
{
    co_await socket->close();
}

std::optional<Case> serviceCase(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DeepSeekHarnessServiceError& failure) {
        return failure.reason();
    } catch (...) {
        return std::nullopt;
    }
}

QUrl withPath(const QUrl& origin, const QString& path)
{
    QUrl url = origin;
    url.setPath(u'/' + path);
    return url;
}

} // namespace

DeepSeekHarnessService::DeepSeekHarnessService(const QString& launchURL,
                                               std::unique_ptr<DeepSeekHarnessServiceTransport> transport,
                                               QObject* parent)
    : QObject(parent)
{
    const QString text = normalizeLaunchURL(launchURL);
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("http://127\\.0\\.0\\.1:([1-9][0-9]{0,4})/?\\?token=([A-Za-z0-9_-]{43})")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        throw DeepSeekHarnessServiceError(Case::invalidLaunchURL);
    const QUrl parsed(text, QUrl::StrictMode);
    const QList<std::pair<QString, QString>> items = QUrlQuery(parsed).queryItems(QUrl::FullyDecoded);
    const int port = parsed.port();
    if (!parsed.isValid() || port < 1 || port > 65535 || items.isEmpty() || items.first().second.isEmpty())
        throw DeepSeekHarnessServiceError(Case::invalidLaunchURL);

    m_origin = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port), QUrl::StrictMode);
    if (!m_origin.isValid())
        throw DeepSeekHarnessServiceError(Case::invalidLaunchURL);
    m_connectURL = withPath(m_origin, QStringLiteral("connect"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), items.first().second);
    query.addQueryItem(QStringLiteral("interactions"), QStringLiteral("none"));
    m_connectURL.setQuery(query);
    m_transport = std::move(transport);
}

DeepSeekHarnessService::~DeepSeekHarnessService()
{
    if (m_pendingRequest)
        m_pendingRequest->cancel();
    if (m_pendingSocket)
        m_pendingSocket->cancel();
    if (m_socket)
        closeDetached(std::move(m_socket));
}

void DeepSeekHarnessService::checkpoint(qint64 generation) const
{
    if (generation != m_generation)
        throw Cancelled();
}

QCoro::Task<DeepSeekHarnessServiceResponse>
DeepSeekHarnessService::perform(DeepSeekHarnessServiceRequest request, qint64 maximumBytes)
{
    auto cancellation = std::make_shared<TaskCancellation>();
    m_pendingRequest = cancellation;
    std::exception_ptr failure;
    try {
        auto response = co_await m_transport->request(std::move(request), maximumBytes, cancellation.get());
        if (m_pendingRequest == cancellation)
            m_pendingRequest.reset();
        co_return response;
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_pendingRequest == cancellation)
        m_pendingRequest.reset();
    std::rethrow_exception(failure);
}

QCoro::Task<std::shared_ptr<DeepSeekHarnessServiceSocket>>
DeepSeekHarnessService::openSocket(DeepSeekHarnessServiceRequest request)
{
    auto cancellation = std::make_shared<TaskCancellation>();
    m_pendingSocket = cancellation;
    std::exception_ptr failure;
    try {
        auto socket = co_await m_transport->openSocket(std::move(request), cancellation.get());
        if (m_pendingSocket == cancellation)
            m_pendingSocket.reset();
        co_return socket;
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_pendingSocket == cancellation)
        m_pendingSocket.reset();
    std::rethrow_exception(failure);
}

void DeepSeekHarnessService::validateConnectReply(const DeepSeekHarnessServiceResponse& response) const
{
    if (response.body.size() > maximumConnectBytes)
        throw DeepSeekHarnessServiceError(Case::responseTooLarge);
    if (response.statusCode == 401)
        throw DeepSeekHarnessServiceError(Case::authenticationRequired);
    // The reply must come from the connect address itself: proof that no redirect was followed.
    if (!response.url || *response.url != m_connectURL || response.statusCode != 302 ||
        response.header(u"Location") != QStringLiteral("./api/remote.mux"))
        throw DeepSeekHarnessServiceError(Case::invalidResponse);
}

QCoro::Task<void> DeepSeekHarnessService::connect()
{
    if (m_busy)
        throw DeepSeekHarnessServiceError(Case::requestInProgress);
    m_busy = true;
    const qint64 generation = ++m_generation;

    std::shared_ptr<DeepSeekHarnessServiceSocket> fresh;
    std::exception_ptr failure;
    try {
        auto old = std::exchange(m_socket, {});
        m_cookie.reset();
        if (old)
            co_await old->close();
        checkpoint(generation);

        const auto reply = co_await perform(request(m_connectURL, "GET"), maximumConnectBytes);
        checkpoint(generation);
        validateConnectReply(reply);
        const auto setCookie = reply.header(u"Set-Cookie");
        if (!setCookie)
            throw DeepSeekHarnessServiceError(Case::invalidResponse);
        const QString pair = cookie(*setCookie, m_origin);

        QUrl socketURL = withPath(m_origin, QStringLiteral("api/remote.mux"));
        socketURL.setScheme(QStringLiteral("ws"));
        auto socketRequest = request(socketURL, "GET");
        socketRequest.request.setRawHeader("Cookie", pair.toUtf8());
        fresh = co_await openSocket(std::move(socketRequest));
        checkpoint(generation);
        co_await fresh->check();
        checkpoint(generation);

        m_socket = std::move(fresh);
        m_cookie = pair;
        m_busy = false;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (fresh)
        co_await fresh->close();
    m_busy = false;
    std::rethrow_exception(sanitized(failure, generation != m_generation));
}

DeepSeekHarnessServiceRequest DeepSeekHarnessService::rpcRequest(const QString& path,
                                                                 const QByteArray& body) const
{
    auto rpc = request(withPath(m_origin, path), "POST");
    rpc.request.setRawHeader("Cookie", m_cookie.value_or(QString()).toUtf8());
    rpc.request.setRawHeader("Content-Type", "application/json");
    rpc.body = body;
    return rpc;
}

QCoro::Task<void> DeepSeekHarnessService::call(Call which, Accept accept)
{
    if (m_busy)
        throw DeepSeekHarnessServiceError(Case::requestInProgress);
    if (!isConnected())
        throw DeepSeekHarnessServiceError(Case::notConnected);
    m_busy = true;
    const qint64 generation = m_generation;
    const auto socket = m_socket;
    const bool list = which == Call::list;

    std::exception_ptr failure;
    try {
        checkpoint(generation);
        co_await socket->check();
        checkpoint(generation);
        const QString rpcId = QString::fromStdString(Uuid::random().text());
        const auto rpc =
            list ? rpcRequest(QStringLiteral("api/session/list"), listRequestBody(rpcId))
                 : rpcRequest(QStringLiteral("api/account/getBalance"), balanceRequestBody(rpcId));
        const auto reply = co_await perform(rpc, list ? maximumResponseBytes : maximumBalanceBytes);
        checkpoint(generation);
        accept(reply, rpc.request.url(), rpcId);
        co_await socket->check();
        checkpoint(generation);
        m_busy = false;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    failure = sanitized(failure, generation != m_generation);
    const auto reason = serviceCase(failure);
    // A list too long for us, or a service without the call, says nothing against the
    // connection; of the balance's failures only a lost login or a lost service ends it.
    const bool drops =
        list ? reason && reason != Case::responseTooLarge && reason != Case::sessionListUnsupported
             : reason == Case::authenticationRequired || reason == Case::connectionFailed ||
                   reason == Case::notConnected;
    if (drops && generation == m_generation) {
        m_socket.reset();
        m_cookie.reset();
        co_await socket->close();
    }
    m_busy = false;
    std::rethrow_exception(failure);
}

QCoro::Task<QList<DeepSeekHarnessSessionState>> DeepSeekHarnessService::snapshot()
{
    QList<DeepSeekHarnessSessionState> states;
    co_await call(Call::list, [&states](const DeepSeekHarnessServiceResponse& reply, const QUrl& url,
                                        const QString& rpcId) {
        if (!reply.url || *reply.url != url)
            throw DeepSeekHarnessServiceError(Case::invalidResponse);
        if (reply.statusCode == 401)
            throw DeepSeekHarnessServiceError(Case::authenticationRequired);
        if (reply.statusCode == 404 || reply.statusCode == 405 || reply.statusCode == 501)
            throw DeepSeekHarnessServiceError(Case::sessionListUnsupported);
        if (reply.body.size() > maximumResponseBytes)
            throw DeepSeekHarnessServiceError(Case::responseTooLarge);
        if (reply.statusCode != 200)
            throw DeepSeekHarnessServiceError(Case::invalidResponse);
        states = sessionStates(reply, rpcId);
    });
    co_return states;
}

QCoro::Task<DeepSeekHarnessBalance> DeepSeekHarnessService::balance()
{
    DeepSeekHarnessBalance result;
    co_await call(Call::balance, [&result](const DeepSeekHarnessServiceResponse& reply, const QUrl& url,
                                           const QString& rpcId) {
        if (reply.body.size() > maximumBalanceBytes)
            throw DeepSeekHarnessServiceError(Case::responseTooLarge);
        if (reply.statusCode == 401)
            throw DeepSeekHarnessServiceError(Case::authenticationRequired);
        if (!reply.url || *reply.url != url || reply.statusCode != 200)
            throw DeepSeekHarnessServiceError(Case::invalidResponse);
        result.wallets = wallets(reply, rpcId);
    });
    result.readAt = currentInstant();
    co_return result;
}

QCoro::Task<void> DeepSeekHarnessService::close()
{
    ++m_generation;
    if (m_pendingRequest)
        m_pendingRequest->cancel();
    if (m_pendingSocket)
        m_pendingSocket->cancel();
    m_cookie.reset();
    if (auto old = std::exchange(m_socket, {}))
        co_await old->close();
}

} // namespace ferrolune
