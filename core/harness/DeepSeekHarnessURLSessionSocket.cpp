#include "core/harness/DeepSeekHarnessURLSessionSocket.h"

#include "core/harness/DeepSeekHarnessServiceError.h"
#include "core/model/Cancelled.h"

#include <QNetworkProxy>
#include <algorithm>
#include <qcoro/qcorosignal.h>

namespace ferrolune {

namespace {

using Case = DeepSeekHarnessServiceError::Case;

// What the socket may read ahead of us, and what may wait to be written (answers to pings
// a service sends faster than it reads them).
constexpr qint64 readBufferBytes = 8192;
constexpr qint64 writeBacklogBytes = 16384;
// Unasked control frames allowed in any one second; a service keeping the line alive needs
// far fewer.
constexpr int controlFramesPerSecond = 4;
// An empty ping as a client sends it: two header bytes and the mask.
constexpr qint64 pingFrameBytes = 6;

// Deleted later: a socket may be released from inside one of its own signals.
void releaseLater(DeepSeekHarnessURLSessionSocket* socket)
{
    socket->deleteLater();
}

} // namespace

DeepSeekHarnessURLSessionSocket::DeepSeekHarnessURLSessionSocket(Timeouts timeouts)
    : m_timeouts(timeouts), m_socket(QString(), QWebSocketProtocol::VersionLatest)
{
    m_socket.setParent(this);
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_socket.setMaxAllowedIncomingMessageSize(4096);
    m_socket.setMaxAllowedIncomingFrameSize(4096);
    m_socket.setReadBufferSize(readBufferBytes);
    m_wait.setSingleShot(true);
    m_lifetime.setSingleShot(true);
    QObject::connect(&m_wait, &QTimer::timeout, this, [this] { settle(Outcome::timedOut); });
    QObject::connect(&m_lifetime, &QTimer::timeout, this, &DeepSeekHarnessURLSessionSocket::closeNow);
    QObject::connect(&m_socket, &QWebSocket::connected, this, [this] {
        // The opening handshake was written too; counting starts now.
        m_controlFrames = 0;
        m_controlWindow.invalidate();
        settle(Outcome::answered);
    });
    QObject::connect(&m_socket, &QWebSocket::pong, this, [this] {
        if (m_outcome == Outcome::waiting)
            settle(Outcome::answered);
        else
            noteUnaskedControlFrame();
    });
    // The socket answers pings by itself and tells of none: its writes beyond our own pings
    // are those answers.
    QObject::connect(&m_socket, &QWebSocket::bytesWritten, this,
                     &DeepSeekHarnessURLSessionSocket::noteWritten);
    QObject::connect(&m_socket, &QWebSocket::disconnected, this, [this] { settle(Outcome::dropped); });
    QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this] { settle(Outcome::dropped); });
}

DeepSeekHarnessURLSessionSocket::~DeepSeekHarnessURLSessionSocket()
{
    if (!m_closed)
        m_socket.close(QWebSocketProtocol::CloseCodeGoingAway);
}

QCoro::Task<std::shared_ptr<DeepSeekHarnessServiceSocket>>
DeepSeekHarnessURLSessionSocket::open(QNetworkRequest request, Timeouts timeouts,
                                      QPointer<TaskCancellation> cancellation)
{
    if (cancellation && cancellation->isCancelled())
        throw Cancelled();
    std::shared_ptr<DeepSeekHarnessURLSessionSocket> socket(new DeepSeekHarnessURLSessionSocket(timeouts),
                                                            &releaseLater);
    QMetaObject::Connection cancelling;
    if (cancellation)
        cancelling = QObject::connect(cancellation.data(), &TaskCancellation::cancelled, socket.get(),
                                      [raw = socket.get()] { raw->settle(Outcome::cancelled); });

    std::exception_ptr failure;
    try {
        socket->m_lifetime.start(timeouts.lifetime);
        socket->m_socket.open(request);
        co_await socket->awaitOutcome();
        if (socket->m_outcome == Outcome::cancelled)
            throw Cancelled();
        if (socket->m_outcome != Outcome::answered)
            throw DeepSeekHarnessServiceError(Case::connectionFailed);
        co_await socket->check();
        if (cancellation && cancellation->isCancelled())
            throw Cancelled();
    } catch (...) {
        failure = std::current_exception();
    }
    QObject::disconnect(cancelling);
    if (failure) {
        socket->closeNow();
        std::rethrow_exception(failure);
    }
    socket->observeClosure();
    co_return socket;
}

void DeepSeekHarnessURLSessionSocket::settle(Outcome outcome)
{
    if (m_outcome != Outcome::waiting)
        return;
    m_outcome = outcome;
    m_wait.stop();
    Q_EMIT settled();
}

QCoro::Task<void> DeepSeekHarnessURLSessionSocket::awaitOutcome()
{
    m_outcome = Outcome::waiting;
    m_wait.start(m_timeouts.pong);
    co_await qCoro(this, &DeepSeekHarnessURLSessionSocket::settled);
}

QCoro::Task<void> DeepSeekHarnessURLSessionSocket::check()
{
    if (m_flooded)
        throw DeepSeekHarnessServiceError(Case::connectionFailed);
    if (m_closed)
        throw DeepSeekHarnessServiceError(Case::notConnected);
    m_outcome = Outcome::waiting;
    m_wait.start(m_timeouts.pong);
    m_ownBytes += pingFrameBytes;
    m_socket.ping();
    if (m_outcome == Outcome::waiting)
        co_await qCoro(this, &DeepSeekHarnessURLSessionSocket::settled);
    switch (m_outcome) {
    case Outcome::answered:
        break;
    case Outcome::timedOut:
        // A service that cannot answer a ping is gone; say so on the wire (going away).
        closeNow();
        throw DeepSeekHarnessServiceError(Case::connectionFailed);
    case Outcome::cancelled:
        closeNow();
        throw Cancelled();
    case Outcome::dropped:
    case Outcome::waiting:
        if (m_flooded)
            throw DeepSeekHarnessServiceError(Case::connectionFailed);
        // Closed on our side (close, or the service spoke) while the ping was out.
        if (m_closed)
            throw DeepSeekHarnessServiceError(Case::notConnected);
        closeNow();
        throw DeepSeekHarnessServiceError(Case::connectionFailed);
    }
    if (m_closed)
        throw DeepSeekHarnessServiceError(Case::notConnected);
}

void DeepSeekHarnessURLSessionSocket::observeClosure()
{
    // The multiplexer is never read: the first thing the service sends ends the connection.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, this,
                     &DeepSeekHarnessURLSessionSocket::closeNow);
    QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, this,
                     &DeepSeekHarnessURLSessionSocket::closeNow);
    QObject::connect(&m_socket, &QWebSocket::disconnected, this, &DeepSeekHarnessURLSessionSocket::closeNow);
}

void DeepSeekHarnessURLSessionSocket::noteWritten(qint64 bytes)
{
    const qint64 own = std::min(bytes, m_ownBytes);
    m_ownBytes -= own;
    if (bytes > own)
        noteUnaskedControlFrame();
}

void DeepSeekHarnessURLSessionSocket::noteUnaskedControlFrame()
{
    if (m_closed)
        return;
    if (!m_controlWindow.isValid() || m_controlWindow.elapsed() >= 1000) {
        m_controlWindow.start();
        m_controlFrames = 0;
    }
    if (++m_controlFrames <= controlFramesPerSecond && m_socket.bytesToWrite() <= writeBacklogBytes)
        return;
    m_flooded = true;
    // Nothing more is answered: the connection goes without a closing handshake.
    m_closed = true;
    m_lifetime.stop();
    m_socket.abort();
    settle(Outcome::dropped);
}

void DeepSeekHarnessURLSessionSocket::closeNow()
{
    if (m_closed)
        return;
    m_closed = true;
    m_lifetime.stop();
    m_socket.close(QWebSocketProtocol::CloseCodeGoingAway);
    settle(Outcome::dropped);
}

QCoro::Task<void> DeepSeekHarnessURLSessionSocket::close()
{
    closeNow();
    co_return;
}

} // namespace ferrolune
