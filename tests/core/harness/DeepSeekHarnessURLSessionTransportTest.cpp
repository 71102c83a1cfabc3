/*
 * Exercises the transport directly, without the service's login: plain requests under a byte cap,
 * and the life of a web socket from openSocket() through check() to close(). Opening includes a
 * ping that the server must answer, and check() repeats that proof later. Two errors are kept
 * apart: connectionFailed when the socket fails, and notConnected once it has already been closed.
 */
#include "core/harness/DeepSeekHarnessURLSessionTransport.h"

#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "HarnessTestSupport.h"
#include "core/harness/DeepSeekHarnessService.h"
#include "testsupport/network/LoopbackHttpServer.h"

#include <QTest>
#include <gtest/gtest.h>

namespace deepSeekHarnessURLSessionTransportTest {

using namespace ferrolune;
using namespace ferrolune::test;
using ferrolune::loopback::LoopbackHttpServer;
using Case = DeepSeekHarnessServiceError::Case;
using namespace std::chrono_literals;

namespace {

class DeepSeekHarnessURLSessionTransportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        // Upgrades the socket path without looking at a cookie. Any other path gets 4096 bytes,
        // the size on which the cap test is built.
        server.setHandler([](const LoopbackHttpServer::Request& request) {
            if (request.target == "/api/remote.mux") {
                LoopbackHttpServer::Reply upgrade;
                upgrade.webSocket = true;
                return upgrade;
            }
            return LoopbackHttpServer::response(200, {{"Content-Type", "text/plain"}}, QByteArray(4096, 'x'));
        });
    }

    DeepSeekHarnessServiceRequest socketRequest() const
    {
        return DeepSeekHarnessService::request(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/api/remote.mux").arg(server.port())), "GET");
    }

    std::shared_ptr<DeepSeekHarnessServiceSocket> open()
    {
        return waitForTask(transport.openSocket(socketRequest(), nullptr));
    }

    // Runs the event loop for up to five seconds, so the client can send its close frame
    // meanwhile.
    bool waitForCloseCode(int code)
    {
        return QTest::qWaitFor([&] { return server.closeCodes().contains(code); }, 5000);
    }

    LoopbackHttpServer server;
    DeepSeekHarnessURLSessionTransport transport{{1000ms, 3000ms, std::chrono::hours(1)}};
};

} // namespace

TEST_F(DeepSeekHarnessURLSessionTransportTest, ReturnsTheAnswerOrTooLargeForTheCap)
{
    const auto request =
        DeepSeekHarnessService::request(QUrl(QString::fromUtf8(server.origin() + "/a")), "GET");
    // The cap is inclusive: 4096 bytes pass under a cap of 4096 and fail under 4095.
    const auto response = waitForTask(transport.request(request, 4096, nullptr));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body.size(), 4096);
    // The server sends Content-Type, so the lookup has to ignore case.
    EXPECT_EQ(response.header(u"content-type"), QStringLiteral("text/plain"));
    EXPECT_EQ(errorOf([&] { waitForTask(transport.request(request, 4095, nullptr)); }),
              Case::responseTooLarge);
}

TEST_F(DeepSeekHarnessURLSessionTransportTest, KeepsASocketThatAnswersPings)
{
    const auto socket = open();
    EXPECT_NO_THROW(waitForEnd(socket->check()));
    // A second check shows that the first one did not use up the socket.
    EXPECT_NO_THROW(waitForEnd(socket->check()));
    waitForEnd(socket->close());
    // Closing twice is allowed, and the count below shows that the server sees just one close.
    waitForEnd(socket->close());
    EXPECT_TRUE(waitForCloseCode(1001));
    EXPECT_EQ(server.closeCodes().size(), 1);
    EXPECT_EQ(errorOf([&] { waitForEnd(socket->check()); }), Case::notConnected);
}

TEST_F(DeepSeekHarnessURLSessionTransportTest, GivesUpOnAServiceThatDoesNotAnswerPings)
{
    server.setAnswerPings(false);
    // The upgrade itself succeeds, so it is the unanswered ping that makes opening fail. The
    // socket must then be closed, not left open at the server.
    EXPECT_EQ(errorOf([&] { open(); }), Case::connectionFailed);
    EXPECT_TRUE(waitForCloseCode(1001));

    server.setAnswerPings(true);
    const auto socket = open();
    server.setAnswerPings(false);
    // The first check discovers the failure and ends the socket, so the second finds it already
    // closed.
    EXPECT_EQ(errorOf([&] { waitForEnd(socket->check()); }), Case::connectionFailed);
    EXPECT_EQ(errorOf([&] { waitForEnd(socket->check()); }), Case::notConnected);
}

TEST_F(DeepSeekHarnessURLSessionTransportTest, ClosesTheSocketWhenTheServiceSendsAnything)
{
    const auto socket = open();
    server.push("{\"type\":\"hello\"}");
    // Must come before check(): the message is only read, and the socket closed, while the event
    // loop runs.
    EXPECT_TRUE(waitForCloseCode(1001));
    EXPECT_EQ(errorOf([&] { waitForEnd(socket->check()); }), Case::notConnected);
}

TEST_F(DeepSeekHarnessURLSessionTransportTest, DropsAServiceThatFloodsItWithPings)
{
    const auto socket = open();
    ASSERT_EQ(server.openWebSockets(), 1);
    server.floodPings();
    // Each ping would be answered and the answers queued for ever; the socket goes instead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openWebSockets() == 0; }, 5000));
    // Unlike an ordinary close, the flood is still reported as connectionFailed on the next check.
    EXPECT_EQ(errorOf([&] { waitForEnd(socket->check()); }), Case::connectionFailed);
}

TEST_F(DeepSeekHarnessURLSessionTransportTest, ClosesTheSocketWhenTheConnectionDrops)
{
    // A server of its own, so the test can destroy it while the client socket is open. Here socket
    // is the server and opened is the client's end.
    auto socket = std::make_unique<LoopbackHttpServer>();
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/api/remote.mux").arg(socket->port()));
    socket->setHandler([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply upgrade;
        upgrade.webSocket = true;
        return upgrade;
    });
    const auto opened =
        waitForTask(transport.openSocket(DeepSeekHarnessService::request(url, "GET"), nullptr));
    socket.reset();
    // The client may not notice the drop at once, so check() is repeated until it reports the
    // socket as closed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return errorOf([&] { waitForEnd(opened->check()); }) == Case::notConnected; }, 5000));
}

TEST_F(DeepSeekHarnessURLSessionTransportTest, StopsOpeningWhenCancelled)
{
    TaskCancellation cancellation;
    // Cancelled before opening starts, which must end as a cancellation and not as a connection
    // error.
    cancellation.cancel();
    EXPECT_TRUE(
        outcomeOf([&] { waitForTask(transport.openSocket(socketRequest(), &cancellation)); }).cancelled);
}

} // namespace deepSeekHarnessURLSessionTransportTest
