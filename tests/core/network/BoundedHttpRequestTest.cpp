/*
 * Runs real HTTP exchanges against a server on the loopback interface and checks what a bounded
 * request returns or throws. The fixture's answer() sets the reply, get() waits for the response,
 * and failureOf() turns a thrown BoundedHttpError into a value that can be compared. Answers with
 * any status come back as responses, while oversized bodies, broken or slow transfers and
 * cancellation end in an error with its reason. Some tests send raw heads to reach replies that a
 * well-behaved server would not give.
 */
#include "core/network/BoundedHttpRequest.h"

#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "core/network/BoundedHttpError.h"
#include "testsupport/network/LoopbackHttpServer.h"
#include "testsupport/network/RefusingPort.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace boundedHttpRequestTest {

using namespace ferrolune;
using namespace ferrolune::test;
using ferrolune::loopback::LoopbackHttpServer;
using ferrolune::loopback::RefusingPort;
using namespace std::chrono_literals;

namespace {

class BoundedHttpRequestTest : public ::testing::Test
{
protected:
    // Network requests and timers need a Qt application object, so it must exist before the first
    // test of the suite.
    static void SetUpTestSuite() { ensureApplication(); }

    QUrl url(const char* path = "/item") const { return QUrl(QString::fromUtf8(server.origin() + path)); }

    BoundedHttpResponse get(qint64 cap, BoundedHttpRequest::Limits limits = {})
    {
        // The cap replaces whatever maximumBytes the caller's limits held, so callers may leave
        // that member at 0.
        limits.maximumBytes = cap;
        return waitForTask(BoundedHttpRequest::run(QNetworkRequest(url()), "GET", {}, limits));
    }

    // Gives the reason of a failed exchange, or nothing when it succeeded. An exception of another
    // type is not caught and fails the test.
    std::optional<BoundedHttpError::Case> failureOf(qint64 cap, BoundedHttpRequest::Limits limits = {})
    {
        try {
            get(cap, limits);
        } catch (const BoundedHttpError& error) {
            return error.reason();
        }
        return std::nullopt;
    }

    void answer(LoopbackHttpServer::Reply reply)
    {
        // The reply is captured by value, so the caller's object may change or go away while the
        // server keeps using it. It answers any path until the next handler is set.
        server.setHandler([reply](const LoopbackHttpServer::Request&) { return reply; });
    }

    LoopbackHttpServer server;
};

} // namespace

// A body of exactly 4096 bytes passes a cap of 4096 and fails one of 4095. Both framings are tried
// because a chunked reply announces no total length, so the limit has to hold while the data is
// counted.
TEST_F(BoundedHttpRequestTest, ReadsABodyUpToItsCapAndNotOneBytePast)
{
    const QByteArray body(4096, 'x');
    for (bool chunked : {false, true}) {
        answer(LoopbackHttpServer::response(200, {{"Content-Type", "text/plain"}}, body, chunked));
        EXPECT_EQ(get(4096).body, body) << "chunked " << chunked;
        EXPECT_EQ(failureOf(4095), BoundedHttpError::Case::responseTooLarge) << "chunked " << chunked;
    }
    // A large chunked body is refused as the byte past the cap arrives.
    answer(LoopbackHttpServer::response(200, {}, QByteArray(3 * 65536, 'y'), true));
    EXPECT_EQ(failureOf(65536), BoundedHttpError::Case::responseTooLarge);
}

TEST_F(BoundedHttpRequestTest, HandsBackErrorStatusesAndRedirectsAsAnswers)
{
    server.setHandler([](const LoopbackHttpServer::Request& request) {
        // Any other path would answer 200 with "followed", so a redirect that was followed shows
        // in both the status and the server's list of requests.
        if (request.target == "/item")
            return LoopbackHttpServer::response(302,
                                                {{"Location", "/elsewhere"}, {"Set-Cookie", "a=1; Path=/"}});
        return LoopbackHttpServer::response(200, {}, "followed");
    });
    const auto redirect = get(100);
    EXPECT_EQ(redirect.statusCode, 302);
    // The response names the address that was asked for, not the Location it was pointed to.
    EXPECT_EQ(redirect.url, url());
    EXPECT_TRUE(redirect.body.isEmpty());
    // The cookie it set is not sent back: there is no jar.
    const auto again = get(100);
    EXPECT_EQ(again.statusCode, 302);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.target, "/item");
        EXPECT_TRUE(request.values("Cookie").isEmpty());
        // Asking for "identity" tells the server not to compress the body, so its size on the wire
        // is the size held against the cap.
        EXPECT_EQ(request.values("Accept-Encoding"), QList<QByteArray>{"identity"});
    }

    for (int status : {401, 404, 500}) {
        // The challenge header is sent with each status: even then the answer must come back as it
        // is, with its body.
        answer(LoopbackHttpServer::response(status, {{"WWW-Authenticate", "Basic realm=\"x\""}}, "no"));
        const auto response = get(100);
        EXPECT_EQ(response.statusCode, status);
        EXPECT_EQ(response.body, "no");
    }
}

TEST_F(BoundedHttpRequestTest, FailsWhenTheExchangeBreaksOrDrags)
{
    auto cut = LoopbackHttpServer::response(200, {}, QByteArray(1000, 'z'));
    // The connection ends long before the announced length is reached. The cap of 4096 is above
    // the 1000 bytes, so size can't be the reason for the failure.
    cut.closeAfter = 10;
    answer(cut);
    EXPECT_EQ(failureOf(4096), BoundedHttpError::Case::transportFailed);

    // Every piece arrives within the idle limit, but the whole takes longer than allowed: over a
    // minute, so that a stalled test process cannot let it end first.
    auto dribble = LoopbackHttpServer::response(200, {}, QByteArray(4000, 'd'));
    dribble.dribbleBytes = 1;
    dribble.dribbleInterval = 20;
    answer(dribble);
    // One byte every 20 ms makes 4000 × 20 ms = 80 s, far beyond the limits given, though no
    // single gap comes near them. The leading 0 is replaced by the cap of 4096 in get().
    EXPECT_EQ(failureOf(4096, {0, 1000ms, 500ms}), BoundedHttpError::Case::transportFailed);

    // Stays in scope until the request has ended, so the port it found is the one being refused.
    const RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/").arg(closed.port()));
    try {
        waitForTask(BoundedHttpRequest::run(QNetworkRequest(refused), "GET", {}, {100}));
        ADD_FAILURE() << "a closed port answered";
    } catch (const BoundedHttpError& error) {
        EXPECT_EQ(error.reason(), BoundedHttpError::Case::transportFailed);
    }
}

// The variables name a port that refuses connections. A request that obeyed them would fail in
// transport instead of reading "direct" from the server.
TEST_F(BoundedHttpRequestTest, IgnoresAProxyFromTheEnvironment)
{
    const RefusingPort dead;
    ASSERT_NE(dead.port(), 0);
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(dead.port());
    qputenv("http_proxy", proxy);
    qputenv("HTTP_PROXY", proxy);
    answer(LoopbackHttpServer::response(200, {}, "direct"));
    const auto response = get(100);
    // The environment belongs to the whole process, so both spellings are removed before the
    // result is checked.
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    EXPECT_EQ(response.body, "direct");
}

TEST_F(BoundedHttpRequestTest, StopsWhenCancelled)
{
    // A body that takes minutes, so only the cancellation can end the exchange.
    auto slow = LoopbackHttpServer::response(200, {}, QByteArray(4000, 's'));
    slow.dribbleBytes = 1;
    slow.dribbleInterval = 50;
    answer(slow);
    TaskCancellation cancellation;
    // The task gets a pointer to the cancellation, which is declared first and stays alive until
    // the wait is over.
    auto task = BoundedHttpRequest::run(QNetworkRequest(url()), "GET", {}, {4096}, &cancellation);
    // The timer needs a running event loop, so it fires during the wait below. With the
    // cancellation as its context object, it can't fire after that object is gone.
    QTimer::singleShot(100ms, &cancellation, &TaskCancellation::cancel);
    try {
        waitForTask(std::move(task));
        ADD_FAILURE() << "the exchange was not cancelled";
    } catch (const BoundedHttpError& error) {
        EXPECT_EQ(error.reason(), BoundedHttpError::Case::cancelled);
    }
}

TEST_F(BoundedHttpRequestTest, LeavesOutHeadersThatAreNotText)
{
    // The bytes FF FE are not valid UTF-8. That field alone is dropped; the response still
    // succeeds and its readable header is kept.
    auto reply = LoopbackHttpServer::response(200, {{"X-Text", "plain"}, {"X-Bytes", "\xff\xfe"}}, "ok");
    answer(reply);
    const auto response = get(100);
    bool text = false;
    for (const auto& [name, value] : response.headers) {
        EXPECT_NE(name, QStringLiteral("X-Bytes"));
        text = text || (name == u"X-Text" && value == u"plain");
    }
    EXPECT_TRUE(text);
}

// Each of these heads ends the exchange as a transport failure, not as a response with guessed
// contents. Disagreeing lengths, for instance, leave open whether the body is "ab" or "abc".
TEST_F(BoundedHttpRequestTest, RefusesHeadsItCannotTrust)
{
    // 101 fields, each a few bytes long, so it is their number and not the size of the head that
    // gets them refused.
    QByteArray manyFields = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 101; ++i)
        manyFields += "X-Field-" + QByteArray::number(i) + ": 1\r\n";
    const std::pair<const char*, QByteArray> cases[] = {
        {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc"},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 2x\r\n\r\nab"},
        {"a header line past the head's limit",
         "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(70000, 'h') + "\r\n\r\n"},
        {"too many fields", manyFields + "\r\n"},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n"},
        {"a folded header", "HTTP/1.1 200 OK\r\nX-A: 1\r\n folded\r\nContent-Length: 0\r\n\r\n"},
        {"a switch of protocols never asked for", "HTTP/1.1 101 Switching Protocols\r\n\r\n"},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
    };
    for (const auto& [name, head] : cases) {
        LoopbackHttpServer::Reply reply;
        // The bytes are set as the raw head instead of being built by response(), which lets a
        // case break the format.
        reply.head = head;
        answer(reply);
        // The cap of 100000 is above even the 70000-byte header line, so none of these can fail as
        // responseTooLarge.
        EXPECT_EQ(failureOf(100000), BoundedHttpError::Case::transportFailed) << name;
    }
}

TEST_F(BoundedHttpRequestTest, SkipsInterimAnswersAndJoinsRepeatedHeaders)
{
    LoopbackHttpServer::Reply reply;
    // The interim 100 has its own empty line and must not be taken for the answer. X-Tag comes
    // twice in different case, with a cookie between, to show that names are matched without
    // regard to case.
    reply.head = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX-Tag: a\r\nSet-Cookie: x=1\r\nx-tag: b\r\n"
                 "Set-Cookie: y=2\r\nContent-Length: 2\r\n\r\nok";
    answer(reply);
    const auto response = get(100);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "ok");
    // Fields stand in the order of their first appearance and keep that first spelling. Values are
    // joined with a comma, but Set-Cookie with a line break, because a cookie may itself contain
    // commas, as in its expiry date.
    const QList<std::pair<QString, QString>> expected{
        {u"X-Tag"_qs, u"a, b"_qs}, {u"Set-Cookie"_qs, u"x=1\ny=2"_qs}, {u"Content-Length"_qs, u"2"_qs}};
    EXPECT_EQ(response.headers, expected);
}

// Stopping early must also stop the reading: data still arriving after the failure may not cause
// Qt to print warnings about a reply that is already finished.
TEST_F(BoundedHttpRequestTest, ReadsNothingOnceTheExchangeEnded)
{
    // A Qt message handler is a plain function pointer, so its lambda can't capture; a static list
    // is how it passes messages out. It outlives the test, hence the clear() for repeated runs.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings.append(message);
        });
    answer(LoopbackHttpServer::response(200, {}, QByteArray(3 * 65536, 'y'), true));
    const auto tooLarge = failureOf(65536);
    // A challenge with 200000 bytes against a cap of 1000: the size limit applies to error answers
    // too.
    answer(LoopbackHttpServer::response(401, {{"WWW-Authenticate", "Basic realm=\"x\""}},
                                        QByteArray(200000, 'n')));
    const auto challenge = failureOf(1000);
    // The earlier handler returns before the checks, so their own output does not end up in the
    // list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(tooLarge, BoundedHttpError::Case::responseTooLarge);
    EXPECT_EQ(challenge, BoundedHttpError::Case::responseTooLarge);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace boundedHttpRequestTest
