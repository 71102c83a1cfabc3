#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>
#include <functional>
#include <memory>
#include <utility>

namespace ferrolune::loopback {

class LoopbackHttpWorker;

// An HTTP/1.1 server on 127.0.0.1 that runs on a thread of its own, answers each request as
// the test's handler says (byte for byte), logs what it received, and can take a connection
// over as a hand-written WebSocket whose answers to pings the test controls.
class LoopbackHttpServer final
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // Every value of the header `name` (any case), in order.
        QList<QByteArray> values(const QByteArray& name) const;
    };

    // What the server does with one request.
    struct Reply
    {
        // Written first, unchanged: status line and headers, with the blank line.
        QByteArray head;
        QByteArray body;
        // When positive, the body goes out in pieces of this many bytes, one every
        // `dribbleInterval` milliseconds.
        int dribbleBytes = 0;
        int dribbleInterval = 0;
        // The connection is closed after `head` and this many body bytes (-1: the whole body).
        qsizetype closeAfter = -1;
        // Upgrade to a WebSocket (the server writes the 101 itself; head and body are ignored).
        bool webSocket = false;
    };
    using Handler = std::function<Reply(const Request&)>;

    // A complete answer: the status, the headers given, and Content-Length unless chunked.
    static Reply response(int status, QList<std::pair<QByteArray, QByteArray>> headers = {},
                          QByteArray body = {}, bool chunked = false);

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return m_port; }
    QByteArray origin() const;
    void setHandler(Handler handler);
    // Whether open WebSockets answer pings (they do at first).
    void setAnswerPings(bool answer);
    // Sends a text message on every open WebSocket.
    void push(const QByteArray& text);
    // Sends pings on every open WebSocket as fast as it takes them, until it closes or
    // `pingFloodLimit` went out.
    void floodPings();
    static constexpr qint64 pingFloodLimit = 1000000;

    QList<Request> requests() const;
    // Close codes the WebSocket clients sent, in order.
    QList<int> closeCodes() const;
    int openWebSockets() const;

private:
    friend class LoopbackHttpWorker;

    QThread m_thread;
    LoopbackHttpWorker* m_worker = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    Handler m_handler;
    bool m_answerPings = true;
    QList<Request> m_requests;
    QList<int> m_closeCodes;
    int m_openWebSockets = 0;
};

} // namespace ferrolune::loopback
