/*
 * Drives the service through its real transport against a loopback server whose answers FakeDsh
 * scripts. connect() fetches /connect with the launch token, takes the cookie from the redirect
 * and opens the web socket with it; snapshot() and balance() then send the same cookie with their
 * calls. A test replaces one handler on dsh, calls dsh.serve() and runs an operation, then checks
 * the error, isConnected() and busy(). The central rule is which failures end the connection and
 * which leave it usable.
 */
#include "core/harness/DeepSeekHarnessService.h"

#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "FakeDsh.h"
#include "HarnessTestSupport.h"
#include "core/harness/DeepSeekHarnessURLSessionTransport.h"
#include "core/json/JsonText.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace deepSeekHarnessServiceTest {

using namespace ferrolune;
using namespace ferrolune::test;
using ferrolune::loopback::LoopbackHttpServer;
using Case = DeepSeekHarnessServiceError::Case;
using namespace std::chrono_literals;

namespace {

class DeepSeekHarnessServiceTest : public ::testing::Test
{
protected:
    // Runs before the first fixture is constructed. SetUp() would be too late, because the members
    // already create the server and the transport.
    static void SetUpTestSuite() { ensureApplication(); }

    // The short limits keep the failing cases quick. They also bind the fake: a handler that stays
    // silent for about a second makes the client give up.
    std::unique_ptr<DeepSeekHarnessService> makeService() const
    {
        return std::make_unique<DeepSeekHarnessService>(
            launchURL(server.port()),
            std::make_unique<DeepSeekHarnessURLSessionTransport>(
                DeepSeekHarnessURLSessionTransport::Timeouts{1000ms, 3000ms, std::chrono::hours(1)}));
    }

    // Returns the outcome instead of throwing, so a test can tell success, an error case and a
    // cancellation apart.
    Outcome connect()
    {
        return outcomeOf([this] { waitForEnd(service->connect()); });
    }

    // Returns nothing when the snapshot succeeds; the list itself is discarded.
    std::optional<Case> snapshotError()
    {
        return errorOf([this] { waitForTask(service->snapshot()); });
    }

    // Matches the start of the target, which includes the query, so "/connect" also finds the
    // request with the token.
    QList<LoopbackHttpServer::Request> requestsTo(const QByteArray& prefix) const
    {
        QList<LoopbackHttpServer::Request> found;
        for (const auto& request : server.requests())
            if (request.target.startsWith(prefix))
                found.append(request);
        return found;
    }

    // The order matters: dsh is built on server, and makeService() reads the server's port.
    // Destruction runs in reverse, so the service goes before the server it talks to.
    LoopbackHttpServer server;
    FakeDsh dsh{server};
    std::unique_ptr<DeepSeekHarnessService> service = makeService();
};

// Lets the reply trickle out in small pieces, which keeps an operation running long enough to be
// interrupted or overlapped.
FakeDsh::Reply slowly(FakeDsh::Reply reply)
{
    reply.dribbleBytes = 1;
    reply.dribbleInterval = 100;
    return reply;
}

} // namespace

TEST_F(DeepSeekHarnessServiceTest, ConnectsWithTheCookieAndListsSessions)
{
    ASSERT_TRUE(connect().succeeded());
    EXPECT_TRUE(service->isConnected());
    EXPECT_FALSE(service->busy());

    const auto states = waitForTask(service->snapshot());
    const QList<DeepSeekHarnessSessionState> expected = {{QStringLiteral("session-0"), true, true},
                                                         {QStringLiteral("session-1"), false, true}};
    EXPECT_EQ(states, expected);

    // Exactly one connect and one socket request, although a snapshot followed: the snapshot uses
    // the existing login and does not repeat the handshake.
    const auto connects = requestsTo("/connect");
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(connects.first().target, "/connect?token=" + launchToken.toUtf8() + "&interactions=none");
    // The first request proves itself with the token alone; the cookie exists only after its
    // answer.
    EXPECT_TRUE(connects.first().values("Cookie").isEmpty());
    const auto socket = requestsTo("/api/remote.mux");
    ASSERT_EQ(socket.size(), 1);
    EXPECT_EQ(socket.first().values("Cookie"), QList<QByteArray>{dsh.cookie});
    const auto lists = requestsTo("/api/session/list");
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().values("Cookie"), QList<QByteArray>{dsh.cookie});
    EXPECT_EQ(lists.first().values("Content-Type"), QList<QByteArray>{"application/json"});
    EXPECT_EQ(lists.first().values("Accept"), QList<QByteArray>{"application/json"});
    // Asks for an uncompressed body.
    EXPECT_EQ(lists.first().values("Accept-Encoding"), QList<QByteArray>{"identity"});
}

TEST_F(DeepSeekHarnessServiceTest, RefusesConnectAnswersThatBreakTheHandshake)
{
    const QByteArray attributes = "; Path=/; HttpOnly; SameSite=Strict";
    const QByteArray good = dsh.cookie + attributes;
    auto twoCookies = FakeDsh::redirect(good);
    // The blank line occurs only at the end of the head, so this inserts a second Set-Cookie
    // header as the last one.
    twoCookies.head.replace("\r\n\r\n", "\r\nSet-Cookie: " + good + "\r\n\r\n");
    auto twoCookiesByCase = FakeDsh::redirect(good);
    // The same duplicate under a lower-case name, which must still count as a second cookie
    // because header names ignore case.
    twoCookiesByCase.head.replace("\r\n\r\n", "\r\nset-cookie: " + good + "\r\n\r\n");
    struct Row
    {
        const char* what;
        FakeDsh::Reply reply;
        Case error;
    };
    // Apart from the 401 row, each row breaks one thing in a redirect that would otherwise pass.
    // The location has to be the literal relative text: the root and absolute forms lead to the
    // same place and are still refused. The last row is valid except for a body of 4097 bytes.
    const Row rows[] = {
        {"200", LoopbackHttpServer::response(200, {{"Location", "./api/remote.mux"}, {"Set-Cookie", good}}),
         Case::invalidResponse},
        {"root location",
         LoopbackHttpServer::response(302, {{"Location", "/api/remote.mux"}, {"Set-Cookie", good}}),
         Case::invalidResponse},
        {"absolute location",
         LoopbackHttpServer::response(
             302, {{"Location", server.origin() + "/api/remote.mux"}, {"Set-Cookie", good}}),
         Case::invalidResponse},
        {"two cookies", twoCookies, Case::invalidResponse},
        {"two cookies by case", twoCookiesByCase, Case::invalidResponse},
        {"no cookie", LoopbackHttpServer::response(302, {{"Location", "./api/remote.mux"}}),
         Case::invalidResponse},
        {"lax cookie", FakeDsh::redirect(dsh.cookie + "; Path=/; HttpOnly; SameSite=Lax"),
         Case::invalidResponse},
        {"401", LoopbackHttpServer::response(401), Case::authenticationRequired},
        {"4097 bytes",
         LoopbackHttpServer::response(302, {{"Location", "./api/remote.mux"}, {"Set-Cookie", good}},
                                      QByteArray(4097, 'b')),
         Case::responseTooLarge},
    };
    // All rows share one service, so each failure must leave it idle or the next connect() would
    // report requestInProgress.
    for (const Row& row : rows) {
        const char* what = row.what;
        const FakeDsh::Reply& reply = row.reply;
        const Case error = row.error;
        // Captures a copy, so the handler kept in dsh does not depend on the table.
        dsh.connect = [reply](const FakeDsh::Request&) { return reply; };
        dsh.serve();
        const Outcome outcome = connect();
        EXPECT_EQ(outcome.error, error) << what;
        EXPECT_FALSE(service->isConnected()) << what;
        EXPECT_FALSE(service->busy()) << what;
    }
    // None of the refused answers got as far as opening the web socket.
    EXPECT_TRUE(requestsTo("/api/remote.mux").isEmpty());
}

// The redirect is inspected as an answer and never requested, which the server's own request log
// confirms.
TEST_F(DeepSeekHarnessServiceTest, NeverFollowsARedirectElsewhere)
{
    dsh.connect = [](const FakeDsh::Request&) {
        return LoopbackHttpServer::response(302, {{"Location", "/elsewhere"}});
    };
    dsh.serve();
    EXPECT_EQ(connect().error, Case::invalidResponse);
    EXPECT_TRUE(requestsTo("/elsewhere").isEmpty());
}

TEST_F(DeepSeekHarnessServiceTest, FailsWhenTheWebSocketRefusesTheCookie)
{
    // Makes the server expect a cookie of the same length with a different last character, so the
    // one handed out by /connect is refused at the socket.
    dsh.socketCookie = dsh.cookie.first(dsh.cookie.size() - 1) + "X";
    dsh.serve();
    EXPECT_EQ(connect().error, Case::connectionFailed);
    EXPECT_FALSE(service->isConnected());
    // The handshake did reach the socket, and it was tried only once.
    EXPECT_EQ(requestsTo("/api/remote.mux").size(), 1);
}

TEST_F(DeepSeekHarnessServiceTest, RefusesASecondOperationWhileOneRuns)
{
    const auto reply = slowly(FakeDsh::redirect(dsh.cookie + "; Path=/; HttpOnly; SameSite=Strict"));
    dsh.connect = [reply](const FakeDsh::Request&) {
        auto withBody = reply;
        // The redirect has no body to trickle, so it gets three bytes, and the declared length
        // must change with it.
        withBody.head.replace("Content-Length: 0", "Content-Length: 3");
        withBody.body = "abc";
        return withBody;
    };
    dsh.serve();
    auto first = service->connect();
    // The service is busy as soon as connect() returns, before the event loop has run.
    EXPECT_TRUE(service->busy());
    EXPECT_EQ(errorOf([this] { waitForEnd(service->connect()); }), Case::requestInProgress);
    EXPECT_EQ(errorOf([this] { waitForTask(service->snapshot()); }), Case::requestInProgress);
    // The refused calls must not disturb the operation that was already running.
    EXPECT_NO_THROW(waitForEnd(std::move(first)));
    EXPECT_TRUE(service->isConnected());
}

TEST_F(DeepSeekHarnessServiceTest, CloseInterruptsAConnectAndLeavesNothingBehind)
{
    dsh.connect = [](const FakeDsh::Request&) {
        // This redirect has neither location nor cookie, so if it were read to its end the result
        // would be an error. A cancelled outcome therefore comes from close().
        return slowly(LoopbackHttpServer::response(302, {}, "slow"));
    };
    dsh.serve();
    auto running = service->connect();
    // Fires from the event loop while the wait below is running. With the service as context, the
    // timer is dropped if the service goes first.
    QTimer::singleShot(150ms, service.get(), [this] { service->close(); });
    const Outcome outcome = outcomeOf([&] { waitForEnd(std::move(running)); });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(service->busy());
    EXPECT_FALSE(service->isConnected());
}

// A reconnect gives up the earlier login, so its failure does not fall back to the connection that
// worked before.
TEST_F(DeepSeekHarnessServiceTest, AFailedReconnectEndsDisconnected)
{
    ASSERT_TRUE(connect().succeeded());
    dsh.connect = [](const FakeDsh::Request&) { return LoopbackHttpServer::response(401); };
    dsh.serve();
    EXPECT_EQ(connect().error, Case::authenticationRequired);
    EXPECT_FALSE(service->isConnected());
    EXPECT_EQ(snapshotError(), Case::notConnected);
}

TEST_F(DeepSeekHarnessServiceTest, KeepsTheConnectionForListsTooLongAndDropsItForBadOnes)
{
    ASSERT_TRUE(connect().succeeded());
    // Built here, not while the client waits: under a sanitizer on a loaded machine, dumping
    // 2 MiB of JSON outlasts the client's one second of allowed silence.
    const QByteArray idPlaceholder(36, 'i');
    Json oversizedDocument = FakeDsh::envelope(idPlaceholder, {{"items", FakeDsh::rows(1)}});
    // The empty padding is added before measuring so that its key and quotes are counted. Each 'p'
    // then adds one byte: with 200 bytes unpadded, 2097153 - 200 = 2096953 of them give exactly 2
    // MiB + 1.
    oversizedDocument["padding"] = "";
    const auto unpadded = static_cast<qsizetype>(oversizedDocument.dump().size());
    oversizedDocument["padding"] = std::string(static_cast<std::size_t>(2097152 + 1 - unpadded), 'p');
    const QByteArray oversized = QByteArray::fromStdString(oversizedDocument.dump());
    struct Row
    {
        const char* what;
        std::function<FakeDsh::Reply(const QByteArray&)> list;
        std::optional<Case> error;
        bool keeps;
    };
    // A list that is too long, or a service that does not know the call, keeps the connection. An
    // answer with the wrong id or content type, a 401 or a 500 ends it. The chunked row shows that
    // a body without a declared length is accepted.
    const Row rows[] = {
        {"500 rows",
         [](const QByteArray& id) {
             return FakeDsh::json(FakeDsh::envelope(id, {{"items", FakeDsh::rows(500)}}));
         },
         std::nullopt, true},
        {"501 rows",
         [](const QByteArray& id) {
             return FakeDsh::json(FakeDsh::envelope(id, {{"items", FakeDsh::rows(501)}}));
         },
         Case::responseTooLarge, true},
        // One byte over the cap is refused while reading, and says nothing against the login.
        {"2 MiB + 1",
         [&](const QByteArray& id) {
             QByteArray body = oversized;
             body.replace(idPlaceholder, id);
             EXPECT_EQ(body.size(), 2097152 + 1);
             return FakeDsh::json(body);
         },
         Case::responseTooLarge, true},
        {"404", [](const QByteArray&) { return LoopbackHttpServer::response(404); },
         Case::sessionListUnsupported, true},
        {"chunked",
         [](const QByteArray& id) {
             return LoopbackHttpServer::response(
                 200, {{"Content-Type", "application/json"}},
                 QByteArray::fromStdString(FakeDsh::envelope(id, {{"items", FakeDsh::rows(3)}}).dump()),
                 true);
         },
         std::nullopt, true},
        {"rpcId mismatch",
         [](const QByteArray&) {
             return FakeDsh::json(FakeDsh::envelope("OTHER", {{"items", Json::array()}}));
         },
         Case::invalidResponse, false},
        {"text/json",
         [](const QByteArray& id) {
             return LoopbackHttpServer::response(
                 200, {{"Content-Type", "text/json"}},
                 QByteArray::fromStdString(FakeDsh::envelope(id, {{"items", Json::array()}}).dump()));
         },
         Case::invalidResponse, false},
        {"401", [](const QByteArray&) { return LoopbackHttpServer::response(401); },
         Case::authenticationRequired, false},
        {"500", [](const QByteArray&) { return LoopbackHttpServer::response(500); }, Case::invalidResponse,
         false},
    };
    for (const auto& [what, list, error, keeps] : rows) {
        // Only rows after a dropped connection reconnect; the others go on with the same login,
        // which proves that it is still usable.
        if (!service->isConnected()) {
            ASSERT_TRUE(connect().succeeded()) << what;
        }
        dsh.list = list;
        dsh.serve();
        EXPECT_EQ(snapshotError(), error) << what;
        EXPECT_EQ(service->isConnected(), keeps) << what;
        EXPECT_FALSE(service->busy()) << what;
    }
    // After a dropped connection nothing is asked until the controller connects again.
    dsh.list = [](const QByteArray& id) {
        return FakeDsh::json(FakeDsh::envelope(id, {{"items", FakeDsh::rows(1)}}));
    };
    dsh.serve();
    // snapshot() does not reconnect by itself, even though the fake would now answer properly.
    EXPECT_EQ(snapshotError(), Case::notConnected);
    ASSERT_TRUE(connect().succeeded());
    EXPECT_EQ(waitForTask(service->snapshot()).size(), 1);
}

TEST_F(DeepSeekHarnessServiceTest, ReadsTheBalanceAndDropsTheConnectionOnlyForALostLogin)
{
    ASSERT_TRUE(connect().succeeded());
    const DeepSeekHarnessBalance balance = waitForTask(service->balance());
    const QList<DeepSeekHarnessBalance::Wallet> expected = {
        {QStringLiteral("CNY"), *Decimal::fromText(std::string_view("12.5"))},
        {QStringLiteral("USD"), *Decimal::fromText(std::string_view("1"))}};
    EXPECT_EQ(balance.wallets, expected);
    EXPECT_GT(balance.readAt, 0);
    const auto calls = requestsTo("/api/account/getBalance");
    ASSERT_EQ(calls.size(), 1);
    const Json body = Json::parse(calls.first().body.toStdString());
    EXPECT_EQ(body["payload"]["args"]["client"]["version"], "0.2.1-rc.5");
    // A UUID in its plain form has 36 characters; with braces it would have 38.
    EXPECT_EQ(body["rpcId"].get<std::string>().size(), 36u);

    dsh.balance = [](const QByteArray& id) {
        return FakeDsh::json(FakeDsh::envelope(id, {{"status", "failed"}}));
    };
    dsh.serve();
    EXPECT_EQ(errorOf([this] { waitForTask(service->balance()); }), Case::balanceUnavailable);
    // An object without an envelope is invalid here too, but unlike a bad session list it does not
    // cost the connection.
    dsh.balance = [](const QByteArray&) { return FakeDsh::json(Json::object()); };
    dsh.serve();
    EXPECT_EQ(errorOf([this] { waitForTask(service->balance()); }), Case::invalidResponse);
    EXPECT_TRUE(service->isConnected());

    // A 401 means that the login is gone, so it ends the connection for the session list as well.
    dsh.balance = [](const QByteArray&) { return LoopbackHttpServer::response(401); };
    dsh.serve();
    EXPECT_EQ(errorOf([this] { waitForTask(service->balance()); }), Case::authenticationRequired);
    EXPECT_FALSE(service->isConnected());
    EXPECT_EQ(snapshotError(), Case::notConnected);
}

TEST_F(DeepSeekHarnessServiceTest, DropsTheConnectionWhenTheServiceGoesAway)
{
    ASSERT_TRUE(connect().succeeded());
    // The multiplexer speaking up ends the socket; the next call sees it.
    server.push("hello");
    // 1001 is the WebSocket close code for going away. Waiting for it also runs the event loop,
    // without which the client would not read the message.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.closeCodes() == QList<int>{1001}; }, 5000));
    EXPECT_EQ(snapshotError(), Case::notConnected);
    EXPECT_FALSE(service->isConnected());
}

TEST_F(DeepSeekHarnessServiceTest, CloseInterruptsACall)
{
    ASSERT_TRUE(connect().succeeded());
    dsh.list = [](const QByteArray& id) {
        return slowly(FakeDsh::json(FakeDsh::envelope(id, {{"items", FakeDsh::rows(1)}})));
    };
    dsh.serve();
    auto running = service->snapshot();
    QTimer::singleShot(150ms, service.get(), [this] { service->close(); });
    EXPECT_TRUE(outcomeOf([&] { waitForTask(std::move(running)); }).cancelled);
    EXPECT_FALSE(service->busy());
    EXPECT_FALSE(service->isConnected());
    // Comparing the whole list shows that the socket was closed exactly once.
    EXPECT_TRUE(QTest::qWaitFor([this] { return server.closeCodes() == QList<int>{1001}; }, 5000));
}

} // namespace deepSeekHarnessServiceTest
