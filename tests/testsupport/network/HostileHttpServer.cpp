/*
 * Accepts connections on a worker thread, sends a prepared head once a request's blank line has
 * arrived, and then repeats one prebuilt piece until the byte limit. Each connection keeps its own
 * count of bytes written, and the sockets' write signals drive the flood, so a slow client slows
 * it down. The public class only starts and stops the worker, through blocking calls into its
 * thread.
 */
#include "testsupport/network/HostileHttpServer.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace ferrolune::loopback {

namespace {

constexpr qsizetype pieceBytes = 65536;
// Writes wait while this much is still queued, so the server's own memory stays small.
constexpr qint64 queuedLimit = 4 * pieceBytes;

qint64 queued(QTcpSocket* socket)
{
    // A TLS socket holds plain bytes not yet encrypted and encrypted bytes not yet sent; counting
    // only the first would let the second grow past the limit.
    auto* tls = qobject_cast<QSslSocket*>(socket);
    return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

} // namespace

// Lives on the server's thread; every socket belongs to it.
class HostileHttpWorker final : public QObject
{
public:
    HostileHttpWorker(QByteArray head, HostileHttpServer::Flood flood, std::optional<QSslConfiguration> tls)
        : m_head(std::move(head)), m_flood(flood)
    {
        if (tls) {
            auto* server = new QSslServer(this);
            server->setSslConfiguration(*tls);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        const QByteArray raw(pieceBytes, m_flood == HostileHttpServer::Flood::headerLine ? 'h' : 'x');
        // A piece is one whole chunk: "10000" (65536 in hex), a line break, the data, a line
        // break. No zero-size chunk follows, so the body never ends properly.
        m_piece = m_flood == HostileHttpServer::Flood::chunkedBody
                      ? QByteArray::number(pieceBytes, 16) + "\r\n" + raw + "\r\n"
                      : raw;
    }

    quint16 listen()
    {
        // With TLS this signal comes after the handshake, when the socket is really in the queue.
        QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                accept(socket);
        });
        m_server->listen(QHostAddress::LocalHost, 0);
        return m_server->serverPort();
    }

    void stop()
    {
        m_server->close();
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            socket->abort();
    }

private:
    void accept(QTcpSocket* socket)
    {
        socket->setParent(this);
        auto request = std::make_shared<QByteArray>();
        // -1 means the head has not been sent; from then on this counts head and flood together.
        auto written = std::make_shared<qint64>(-1);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The limit is tested before each write, so the total can pass it: after a 100-byte head,
        // 4096 raw pieces go out.
        const auto pump = [this, socket, written] {
            while (*written >= 0 && *written < HostileHttpServer::floodLimit &&
                   queued(socket) < queuedLimit && socket->state() == QAbstractSocket::ConnectedState)
                *written += socket->write(m_piece);
            if (*written >= HostileHttpServer::floodLimit)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        if (auto* tls = qobject_cast<QSslSocket*>(socket))
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, pump);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, written, pump] {
            request->append(socket->readAll());
            // The blank line may arrive split over several reads. A body is not waited for, and
            // input after the answer has begun is ignored.
            if (*written >= 0 || !request->contains("\r\n\r\n"))
                return;
            *written = socket->write(m_head);
            pump();
        });
    }

    QByteArray m_head;
    HostileHttpServer::Flood m_flood;
    QByteArray m_piece;
    QTcpServer* m_server = nullptr;
};

HostileHttpServer::HostileHttpServer(QByteArray head, Flood flood, std::optional<QSslConfiguration> tls)
    : m_tls(tls.has_value())
{
    m_worker = new HostileHttpWorker(std::move(head), flood, std::move(tls));
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // Blocks until the worker listens, so m_port is set before the constructor returns.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

HostileHttpServer::~HostileHttpServer()
{
    // Must come before quit(): the blocking call needs a running event loop, and the sockets may
    // only be aborted on their own thread.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QByteArray HostileHttpServer::origin() const
{
    return (m_tls ? "https" : "http") + QByteArrayLiteral("://127.0.0.1:") + QByteArray::number(m_port);
}

} // namespace ferrolune::loopback
