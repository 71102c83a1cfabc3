#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <optional>
#include <utility>

namespace ferrolune {

// Reads one HTTP/1.x answer from the bytes of a connection, holding at most its head limit
// plus its body cap (and one byte) whatever the peer sends. It stops after the head, so the
// caller can judge the head before any of the body is taken.
class HttpResponseParser final
{
public:
    struct Limits
    {
        qint64 maximumBodyBytes = 0;
        // Every head of the answer (interim 1xx heads included) and the chunk trailers.
        qsizetype maximumHeadBytes = 64 * 1024;
        int maximumHeaderFields = 100;
    };

    enum class State
    {
        head,         // reading the status line and the headers
        headComplete, // waiting for resume()
        body,
        complete,
        failed,
    };

    enum class Failure
    {
        malformed,   // not HTTP/1.x, or cut short
        headTooLong, // the head passes its size or field limit
        bodyTooLong, // the body passes the cap
    };

    // `bodyless`: the answer to a HEAD request, which carries no body whatever it declares.
    HttpResponseParser(Limits limits, bool bodyless);

    // Takes bytes from the connection. Bytes after the head wait until resume().
    void feed(QByteArrayView bytes);
    // Goes on past a complete head.
    void resume();
    // The peer closed the connection: a body that runs to the close is complete, any other
    // unfinished answer is malformed.
    void finish();

    State state() const { return m_state; }
    std::optional<Failure> failure() const { return m_failure; }
    int statusCode() const { return m_status; }
    // Names and values as received; a repeated name's values joined by ", " ("Set-Cookie"
    // values by a line feed), at the place the name first appeared.
    const QList<std::pair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    // The length the head declares; nothing when the body is chunked or runs to the close.
    std::optional<qint64> declaredLength() const { return m_declared; }
    const QByteArray& body() const { return m_body; }
    QByteArray takeBody() { return std::move(m_body); }

private:
    enum class Framing
    {
        none,
        length,
        chunked,
        untilClose,
    };
    enum class ChunkStep
    {
        size,
        data,
        dataEnd,
        trailer,
    };

    void process();
    // The next line of `m_pending` without its line end, or nothing until it is complete.
    // Fails with `tooLong` once an incomplete line passes `limit`.
    std::optional<QByteArray> nextLine(qsizetype limit, Failure tooLong);
    bool headLine(const QByteArray& line);
    bool endOfHead();
    bool decideFraming();
    void addHeader(const QByteArray& name, const QByteArray& value);
    void takeBodyBytes(qint64 count);
    void bodyStep();
    void fail(Failure failure);

    Limits m_limits;
    bool m_bodyless;
    State m_state = State::head;
    std::optional<Failure> m_failure;
    QByteArray m_pending;
    qsizetype m_offset = 0;
    qsizetype m_scanned = 0;
    qsizetype m_headBytes = 0;
    int m_fields = 0;
    bool m_statusSeen = false;
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    // Folded name -> its place in m_headers.
    QHash<QByteArray, qsizetype> m_headerIndex;
    Framing m_framing = Framing::none;
    std::optional<qint64> m_declared;
    qint64 m_remaining = 0;
    ChunkStep m_chunkStep = ChunkStep::size;
    QByteArray m_body;
};

} // namespace ferrolune
