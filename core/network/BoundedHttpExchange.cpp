#include "core/network/BoundedHttpExchange.h"

#include "core/network/BoundedHttpError.h"

#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpSocket>

namespace ferrolune {

namespace {

using Case = BoundedHttpError::Case;

// What the socket may hold before the exchange takes it; the kernel holds the rest.
constexpr qint64 socketBufferBytes = 64 * 1024;

std::optional<QString> utf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Header entries whose name and value are both text; others are left out.
QList<std::pair<QString, QString>> textHeaders(const QList<std::pair<QByteArray, QByteArray>>& raw)
{
    QList<std::pair<QString, QString>> headers;
    for (const auto& [name, value] : raw) {
        auto textName = utf8Text(name);
        auto textValue = utf8Text(value);
        if (textName && textValue)
            headers.append({*textName, *textValue});
    }
    return headers;
}

bool isTls(const QUrl& url)
{
    return url.scheme().compare(QLatin1StringView("https"), Qt::CaseInsensitive) == 0;
}

bool framesItself(const QByteArray& name)
{
    for (const char* own : {"Host", "Content-Length", "Connection", "Transfer-Encoding"})
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray requestHead(const QNetworkRequest& request, const QByteArray& method, qsizetype bodySize)
{
    const QUrl url = request.url();
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = isTls(url) ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());

    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        // A line break would start a header the caller never set.
        if (framesItself(name) || name.contains('\n') || name.contains('\r') || value.contains('\n') ||
            value.contains('\r'))
            continue;
        head += name + ": " + value + "\r\n";
    }
    if (!request.hasRawHeader("User-Agent"))
        head += "User-Agent: Mozilla/5.0\r\n";
    if (bodySize > 0 || method == "POST" || method == "PUT" || method == "PATCH")
        head += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

} // namespace

BoundedHttpExchange::BoundedHttpExchange(QNetworkRequest request, QByteArray method, QByteArray body,
                                         BoundedHttpRequest::Limits limits,
                                         BoundedHttpRequest::HeadCheck headCheck)
    : m_request(request), m_method(std::move(method)), m_body(std::move(body)), m_limits(limits),
      m_headCheck(std::move(headCheck)),
      m_parser({limits.maximumBytes}, m_method.compare("HEAD", Qt::CaseInsensitive) == 0)
{
    m_idle.setSingleShot(true);
    m_total.setSingleShot(true);
    const auto timedOut = [this] { fail(std::make_exception_ptr(BoundedHttpError(Case::transportFailed))); };
    connect(&m_idle, &QTimer::timeout, this, timedOut);
    connect(&m_total, &QTimer::timeout, this, timedOut);
}

BoundedHttpExchange::~BoundedHttpExchange()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void BoundedHttpExchange::start()
{
    const QUrl url = m_request.url();
    const bool tls = isTls(url);
    if ((!tls && url.scheme().compare(QLatin1StringView("http"), Qt::CaseInsensitive) != 0) ||
        url.host().isEmpty()) {
        fail(std::make_exception_ptr(BoundedHttpError(Case::transportFailed)));
        return;
    }
    if (tls) {
        auto socket = std::make_unique<QSslSocket>();
        socket->setSslConfiguration(m_request.sslConfiguration());
        connect(socket.get(), &QSslSocket::encrypted, this, &BoundedHttpExchange::sendRequest);
        m_socket = std::move(socket);
    } else {
        m_socket = std::make_unique<QTcpSocket>();
        connect(m_socket.get(), &QTcpSocket::connected, this, &BoundedHttpExchange::sendRequest);
    }
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(socketBufferBytes);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &BoundedHttpExchange::readAvailable);
    connect(m_socket.get(), &QTcpSocket::bytesWritten, this, &BoundedHttpExchange::touch);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &BoundedHttpExchange::peerClosed);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &BoundedHttpExchange::socketFailed);

    if (m_limits.totalTimeout.count() > 0)
        m_total.start(m_limits.totalTimeout);
    touch();
    const int port = url.port(tls ? 443 : 80);
    if (tls)
        static_cast<QSslSocket*>(m_socket.get())
            ->connectToHostEncrypted(url.host(), static_cast<quint16>(port));
    else
        m_socket->connectToHost(url.host(), static_cast<quint16>(port));
}

void BoundedHttpExchange::touch()
{
    if (!m_finished && m_limits.transferTimeout.count() > 0)
        m_idle.start(m_limits.transferTimeout);
}

void BoundedHttpExchange::sendRequest()
{
    touch();
    m_socket->write(requestHead(m_request, m_method, m_body.size()));
    m_socket->write(m_body);
}

void BoundedHttpExchange::readAvailable()
{
    using State = HttpResponseParser::State;
    touch();
    while (!m_finished && m_socket->bytesAvailable() > 0) {
        m_parser.feed(m_socket->read(socketBufferBytes));
        if (m_parser.state() == State::headComplete)
            judgeHead();
        if (m_finished)
            return;
        if (m_parser.state() == State::failed) {
            const bool tooLong = m_parser.failure() == HttpResponseParser::Failure::bodyTooLong;
            fail(std::make_exception_ptr(
                BoundedHttpError(tooLong ? Case::responseTooLarge : Case::transportFailed)));
        } else if (m_parser.state() == State::complete) {
            complete();
        }
    }
}

void BoundedHttpExchange::judgeHead()
{
    m_response.url = m_request.url();
    m_response.statusCode = m_parser.statusCode();
    m_response.headers = textHeaders(m_parser.headers());
    try {
        if (m_headCheck)
            m_headCheck(m_response);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const auto declared = m_parser.declaredLength();
    if (declared && *declared > m_limits.maximumBytes) {
        fail(std::make_exception_ptr(BoundedHttpError(Case::responseTooLarge)));
        return;
    }
    m_parser.resume();
}

void BoundedHttpExchange::peerClosed()
{
    if (m_finished)
        return;
    readAvailable();
    if (m_finished)
        return;
    if (m_parser.state() == HttpResponseParser::State::headComplete)
        judgeHead();
    if (m_finished)
        return;
    m_parser.finish();
    if (m_parser.state() == HttpResponseParser::State::complete)
        complete();
    else
        fail(std::make_exception_ptr(BoundedHttpError(Case::transportFailed)));
}

void BoundedHttpExchange::socketFailed()
{
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        peerClosed();
    else
        fail(std::make_exception_ptr(BoundedHttpError(Case::transportFailed)));
}

void BoundedHttpExchange::complete()
{
    m_response.body = m_parser.takeBody();
    end();
}

void BoundedHttpExchange::fail(std::exception_ptr error)
{
    if (m_finished)
        return;
    m_failure = std::move(error);
    end();
}

void BoundedHttpExchange::end()
{
    m_finished = true;
    m_idle.stop();
    m_total.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit finished();
}

BoundedHttpResponse BoundedHttpExchange::takeResponse()
{
    if (m_failure)
        std::rethrow_exception(m_failure);
    return std::move(m_response);
}

} // namespace ferrolune
