/*
 * Parses requests and WebSocket frames by hand on a worker thread and answers from replies that a
 * handler builds. Bytes gather in a buffer per connection, which readRequest() consumes until an
 * upgrade and readFrames() after it. Handler, ping setting, request log, close codes and socket
 * count live in the owner under its mutex, because the test's thread and the worker both use them.
 * Sockets are touched only on the worker's thread, so push(), floodPings() and stop() are sent
 * there with blocking calls.
 */
#include "testsupport/network/LoopbackHttpServer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace ferrolune::loopback {

// Lives on the server's thread; every socket and timer belongs to it.
class LoopbackHttpWorker final : public QObject
{
public:
    explicit LoopbackHttpWorker(LoopbackHttpServer& owner) : m_owner(owner) {}

    quint16 listen()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
        return m_server.serverPort();
    }

    void push(const QByteArray& text)
    {
        // Closed sockets stay in the list as null pointers, since QPointer clears itself when
        // deleteLater() has run.
        for (QTcpSocket* socket : std::as_const(m_webSockets))
            if (socket)
                socket->write(frame(0x1, text));
    }

    void floodPings()
    {
        for (QTcpSocket* socket : std::as_const(m_webSockets)) {
            if (!socket)
                continue;
            // Counts pings for this socket alone, so the limit holds per connection. The shared
            // pointer keeps the count alive after this method returns.
            auto sent = std::make_shared<qint64>(0);
            const auto pump = [socket, sent] {
                // Stops queuing at 64 KiB and resumes from bytesWritten, so a client that reads
                // slowly does not make the queue grow without bound.
                while (*sent < LoopbackHttpServer::pingFloodLimit && socket->bytesToWrite() < 65536 &&
                       socket->state() == QAbstractSocket::ConnectedState) {
                    socket->write(frame(0x9, "ping"));
                    ++*sent;
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            pump();
        }
    }

    void stop()
    {
        m_server.close();
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            socket->abort();
    }

private:
    // Builds one final, unmasked frame, as a server must send. Up to 125 bytes the length fits the
    // second byte; a 300-byte payload gives 126, 0x01, 0x2c. Payloads must not exceed 65535 bytes,
    // because the 64-bit length form is not written.
    static QByteArray frame(int opcode, const QByteArray& payload)
    {
        QByteArray bytes;
        bytes.append(static_cast<char>(0x80 | opcode));
        if (payload.size() < 126) {
            bytes.append(static_cast<char>(payload.size()));
        } else {
            bytes.append(static_cast<char>(126));
            bytes.append(static_cast<char>((payload.size() >> 8) & 0xff));
            bytes.append(static_cast<char>(payload.size() & 0xff));
        }
        return bytes + payload;
    }

    void accept(QTcpSocket* socket)
    {
        socket->setParent(this);
        // Both values outlive this call through the lambda's copies: the buffer keeps incomplete
        // input between reads, and the flag picks the parser.
        auto buffer = std::make_shared<QByteArray>();
        auto upgraded = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, upgraded] {
            buffer->append(socket->readAll());
            if (*upgraded)
                readFrames(socket, *buffer);
            else
                readRequest(socket, *buffer, *upgraded);
        });
    }

    void readRequest(QTcpSocket* socket, QByteArray& buffer, bool& upgraded)
    {
        // Leaves the buffer untouched while the head or body is incomplete; the next read parses
        // it again from the start.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        LoopbackHttpServer::Request request;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes below.
        const QList<QByteArray> lines = buffer.first(end).split('\n');
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        request.method = start.value(0);
        request.target = start.value(1);
        // Stays 0 without a Content-Length, so such a request counts as complete at its blank
        // line. A chunked request body is not decoded.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            request.headers.append({lines[i].first(colon).trimmed(), lines[i].sliced(colon + 1).trimmed()});
            if (request.headers.last().first.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = request.headers.last().second.toLongLong();
        }
        // The 4 is the blank line's own bytes: with the head ending at 80 and a length of 20, 104
        // bytes are needed.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.sliced(end + 4, length);
        buffer.remove(0, end + 4 + length);

        LoopbackHttpServer::Handler handler;
        {
            // The handler is copied under the lock but called after it is released, so it may
            // itself call requests() or setHandler() without a deadlock. It runs on the worker's
            // thread, so it must not call push() or floodPings(), which would wait for that same
            // thread.
            QMutexLocker lock(&m_owner.m_mutex);
            m_owner.m_requests.append(request);
            handler = m_owner.m_handler;
        }
        const LoopbackHttpServer::Reply reply =
            handler ? handler(request) : LoopbackHttpServer::response(404);
        if (reply.webSocket) {
            upgrade(socket, request);
            upgraded = true;
            return;
        }
        answer(socket, reply);
    }

    void answer(QTcpSocket* socket, const LoopbackHttpServer::Reply& reply)
    {
        socket->write(reply.head);
        // A closeAfter of 0 sends the head alone. It must not exceed the body's size, which
        // first() requires. The head still announces the full length, so the client sees a cut-off
        // answer.
        const QByteArray body = reply.closeAfter < 0 ? reply.body : reply.body.first(reply.closeAfter);
        if (reply.dribbleBytes <= 0) {
            socket->write(body);
            // Closes only after the queued bytes have been written, unlike abort().
            socket->disconnectFromHost();
            return;
        }
        // The socket owns the timer, so a client that leaves early ends the dribble too.
        auto* timer = new QTimer(socket);
        auto offset = std::make_shared<qsizetype>(0);
        QObject::connect(
            timer, &QTimer::timeout, socket, [socket, timer, body, offset, step = reply.dribbleBytes] {
                // The last piece is cut to what is left: 10 bytes in steps of 4 go out as 4, 4 and
                // 2. The first goes out one interval after the head.
                socket->write(body.sliced(*offset, std::min<qsizetype>(step, body.size() - *offset)));
                *offset += step;
                if (*offset >= body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
        timer->start(reply.dribbleInterval);
    }

    void upgrade(QTcpSocket* socket, const LoopbackHttpServer::Request& request)
    {
        const QByteArray key = request.values("Sec-WebSocket-Key").value(0);
        // The client checks this value against its own key, so the fixed text must stay exactly as
        // the WebSocket protocol gives it.
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                .toBase64();
        socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: " +
                      accept + "\r\n\r\n");
        m_webSockets.append(socket);
        {
            QMutexLocker lock(&m_owner.m_mutex);
            ++m_owner.m_openWebSockets;
        }
        // Balances the increment above however the connection ends, including the abort() in
        // stop(). The owner is still alive then, as its destructor waits for stop().
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
            QMutexLocker lock(&m_owner.m_mutex);
            --m_owner.m_openWebSockets;
        });
    }

    // Client frames are masked; only pings and the close frame matter here.
    void readFrames(QTcpSocket* socket, QByteArray& buffer)
    {
        // One read may hold several frames or part of one. Whole frames are consumed in turn and a
        // partial one waits in the buffer.
        while (buffer.size() >= 2) {
            const int opcode = static_cast<unsigned char>(buffer[0]) & 0x0f;
            qsizetype length = static_cast<unsigned char>(buffer[1]) & 0x7f;
            qsizetype offset = 2;
            if (length == 126) {
                if (buffer.size() < 4)
                    return;
                length = (static_cast<unsigned char>(buffer[2]) << 8) | static_cast<unsigned char>(buffer[3]);
                offset = 4;
            }
            // The 4 is the client's mask, which is always expected: a 5-byte text takes 2 + 4 + 5
            // = 11 bytes.
            if (buffer.size() < offset + 4 + length)
                return;
            const QByteArray mask = buffer.sliced(offset, 4);
            QByteArray payload = buffer.sliced(offset + 4, length);
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
            buffer.remove(0, offset + 4 + length);

            if (opcode == 0x9) {
                // The setting is read for every ping, so a change also affects connections already
                // open.
                QMutexLocker lock(&m_owner.m_mutex);
                if (m_owner.m_answerPings)
                    socket->write(frame(0xA, payload));
            } else if (opcode == 0x8) {
                // The code is sent high byte first: 0x03 0xe8 gives 1000. A close frame without
                // one is logged as 1005, the protocol's value for no status received.
                const int code = payload.size() >= 2 ? (static_cast<unsigned char>(payload[0]) << 8) |
                                                           static_cast<unsigned char>(payload[1])
                                                     : 1005;
                {
                    QMutexLocker lock(&m_owner.m_mutex);
                    m_owner.m_closeCodes.append(code);
                }
                // Echoes the code without the reason text, then closes; frames after the close are
                // not read.
                socket->write(frame(0x8, payload.first(std::min<qsizetype>(2, payload.size()))));
                socket->disconnectFromHost();
                return;
            }
        }
    }

    LoopbackHttpServer& m_owner;
    QTcpServer m_server{this};
    QList<QPointer<QTcpSocket>> m_webSockets;
};

QList<QByteArray> LoopbackHttpServer::Request::values(const QByteArray& name) const
{
    QList<QByteArray> found;
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            found.append(value);
    return found;
}

LoopbackHttpServer::Reply LoopbackHttpServer::response(int status,
                                                       QList<std::pair<QByteArray, QByteArray>> headers,
                                                       QByteArray body, bool chunked)
{
    Reply reply;
    // Announces the close that answer() performs after each ordinary reply, so clients do not try
    // to reuse the connection.
    reply.head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nConnection: close\r\n";
    for (const auto& [name, value] : headers)
        reply.head += name + ": " + value + "\r\n";
    if (chunked) {
        reply.head += "Transfer-Encoding: chunked\r\n";
        QByteArray encoded;
        // Pieces of 64 KiB, so a cap is passed in the middle of the stream.
        for (qsizetype at = 0; at < body.size(); at += 65536) {
            // A body of 70000 bytes becomes chunks of 65536 ("10000") and 4464 ("1170"), then the
            // zero chunk. An empty body gives the zero chunk alone.
            const QByteArray piece = body.sliced(at, std::min<qsizetype>(65536, body.size() - at));
            encoded += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        reply.body = encoded + "0\r\n\r\n";
    } else {
        reply.head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        reply.body = std::move(body);
    }
    reply.head += "\r\n";
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    m_worker = new LoopbackHttpWorker(*this);
    // The worker has no parent, which moveToThread() requires; the finished signal deletes it
    // instead.
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // Waits for the port, so origin() is valid as soon as the constructor returns.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The worker's sockets and its use of the owner's fields end here, before the thread stops and
    // the fields are destroyed.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QByteArray LoopbackHttpServer::origin() const
{
    return "http://127.0.0.1:" + QByteArray::number(m_port);
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

void LoopbackHttpServer::setAnswerPings(bool answer)
{
    QMutexLocker lock(&m_mutex);
    m_answerPings = answer;
}

void LoopbackHttpServer::push(const QByteArray& text)
{
    // Returns once the frames are queued on the sockets, not once the client has read them.
    QMetaObject::invokeMethod(
        m_worker, [this, text] { m_worker->push(text); }, Qt::BlockingQueuedConnection);
}

void LoopbackHttpServer::floodPings()
{
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->floodPings(); }, Qt::BlockingQueuedConnection);
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    // Hands out a copy made under the lock, so the caller can go through it while the worker
    // appends.
    return m_requests;
}

QList<int> LoopbackHttpServer::closeCodes() const
{
    QMutexLocker lock(&m_mutex);
    return m_closeCodes;
}

int LoopbackHttpServer::openWebSockets() const
{
    QMutexLocker lock(&m_mutex);
    return m_openWebSockets;
}

} // namespace ferrolune::loopback
