/*
 * Drives the usage transport against a local HTTP server and checks what it returns, which error
 * it reports and when it gives up. A test sets the server's reply, then reads through a new
 * transport, either for the body or for the reason of the failure. Two deadlines run through the
 * tests: the first limits silence between pieces, the second the whole exchange. Slow replies are
 * sized so that just one limit, or a cancellation, can be what ends them.
 */
#include "core/usage/AccountUsageHTTP.h"

#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "core/model/Cancelled.h"
#include "core/usage/AccountUsageReadError.h"
#include "testsupport/network/LoopbackHttpServer.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace accountUsageHTTPTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace std::chrono_literals;
using ferrolune::loopback::LoopbackHttpServer;

namespace {

using Case = AccountUsageReadError::Case;
using Reply = LoopbackHttpServer::Reply;

class AccountUsageHTTPTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // The transport lives for one read, so nothing it holds can pass from one case to the next.
    QByteArray read(AccountUsageHTTP::Deadlines deadlines = {2000ms, 4000ms},
                    TaskCancellation* cancellation = nullptr)
    {
        AccountUsageHTTP transport(deadlines, std::nullopt);
        AccountUsageRequest request{
            QNetworkRequest(QUrl(QString::fromUtf8(server.origin() + "/usage"))), "GET", {}};
        return waitForTask(transport.read(request, cancellation));
    }

    // An empty result means that the read succeeded. Exceptions of other types, such as Cancelled,
    // pass through and fail the test.
    std::optional<Case> failureOf(AccountUsageHTTP::Deadlines deadlines = {2000ms, 4000ms})
    {
        try {
            read(deadlines);
        } catch (const AccountUsageReadError& error) {
            return error.reason();
        }
        return std::nullopt;
    }

    void answer(Reply reply)
    {
        // The reply is captured by value, because the handler runs long after the parameter is
        // gone.
        server.setHandler([reply](const LoopbackHttpServer::Request&) { return reply; });
    }

    LoopbackHttpServer server;
};

} // namespace

TEST_F(AccountUsageHTTPTest, ReturnsABodyUpToTheCapAndRefusesMore)
{
    const QByteArray full(AccountUsageHTTP::maximumBodyBytes, 'x');
    // The cap must hold both with an announced length and with chunks, where the size is known
    // only as the body arrives.
    for (bool chunked : {false, true}) {
        answer(LoopbackHttpServer::response(200, {}, full, chunked));
        EXPECT_EQ(read(), full) << "chunked " << chunked;
    }
    // Streamed past the cap: the format changed.
    answer(LoopbackHttpServer::response(200, {}, full + "y", true));
    EXPECT_EQ(failureOf(), Case::invalidResponse);
    // Announced past the cap: refused before the held body is read.
    Reply held = LoopbackHttpServer::response(200, {}, full + "y");
    // One byte a minute, so the full body could never arrive within the test. The reason also
    // differs from the streamed case above: requestFailed here, invalidResponse there.
    held.dribbleBytes = 1;
    held.dribbleInterval = 60000;
    answer(held);
    EXPECT_EQ(failureOf({20000ms, 30000ms}), Case::requestFailed);

    // An empty body with status 200 is a success, not an error.
    answer(LoopbackHttpServer::response(200));
    EXPECT_EQ(read(), QByteArray());
}

TEST_F(AccountUsageHTTPTest, MapsEveryStatusButOkToAnError)
{
    // Only 200 counts as success; even 201 and 204 fail. 401 and 403 have reasons of their own,
    // and the others share requestFailed.
    const struct
    {
        int status;
        std::optional<Case> expected;
    } cases[] = {
        {200, std::nullopt},        {201, Case::requestFailed}, {204, Case::requestFailed},
        {302, Case::requestFailed}, {401, Case::signInExpired}, {403, Case::accessDenied},
        {404, Case::requestFailed}, {500, Case::requestFailed},
    };
    for (const auto& item : cases) {
        // Any other path gets a plain 200, so a redirect that was followed would look like a
        // success and fail the 302 row.
        server.setHandler([status = item.status](const LoopbackHttpServer::Request& request) {
            if (request.target != "/usage")
                return LoopbackHttpServer::response(200, {}, "followed");
            return LoopbackHttpServer::response(status,
                                                {{"Location", "/elsewhere"},
                                                 {"Set-Cookie", "a=1; Path=/"},
                                                 {"WWW-Authenticate", "Basic realm=\"x\""}},
                                                "answer");
        });
        // The server keeps its list over the whole loop, so each row compares with the count from
        // before its own read.
        const qsizetype before = server.requests().size();
        EXPECT_EQ(failureOf(), item.expected) << item.status;
        // Neither a redirect nor an authentication challenge leads to a second request.
        EXPECT_EQ(server.requests().size(), before + 1) << item.status;
    }
    // Every answer set a cookie and sent a challenge, so a later request would show it if either
    // had been remembered.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.target, "/usage");
        EXPECT_TRUE(request.values("Cookie").isEmpty());
        EXPECT_TRUE(request.values("Authorization").isEmpty());
    }
}

TEST_F(AccountUsageHTTPTest, FailsWhenTheExchangeBreaksStallsOrDrags)
{
    Reply cut = LoopbackHttpServer::response(200, {}, QByteArray(1000, 'z'));
    // The reply announces 1000 bytes and the connection closes early; the part received must not
    // be returned as the body.
    cut.closeAfter = 10;
    answer(cut);
    EXPECT_EQ(failureOf(), Case::requestFailed);

    Reply silent = LoopbackHttpServer::response(200, {}, QByteArray(10, 's'));
    // The gap of 60 seconds is far above the 300 ms of silence allowed, which runs out well before
    // the 5 seconds for the whole.
    silent.dribbleBytes = 1;
    silent.dribbleInterval = 60000;
    answer(silent);
    EXPECT_EQ(failureOf({300ms, 5000ms}), Case::requestFailed);

    // Every piece arrives within the silence allowed, and the whole would take half an hour: a
    // stalled test process cannot let the drag end before the exchange's own deadline.
    Reply trickle = LoopbackHttpServer::response(200, {}, QByteArray(100000, 't'));
    trickle.dribbleBytes = 1;
    trickle.dribbleInterval = 20;
    answer(trickle);
    // Pieces come every 20 ms, so the 1000 ms silence limit is not reached and the 400 ms for the
    // whole exchange has to end it.
    EXPECT_EQ(failureOf({1000ms, 400ms}), Case::requestFailed);
}

TEST_F(AccountUsageHTTPTest, EndsWithCancelledWhenStoppedMidBody)
{
    // A body that takes over an hour, so only the cancellation can end the read.
    Reply slow = LoopbackHttpServer::response(200, {}, QByteArray(100000, 's'));
    slow.dribbleBytes = 1;
    slow.dribbleInterval = 50;
    answer(slow);
    TaskCancellation cancellation;
    // The timer fires from the event loop, which runs while the read is being waited for, so the
    // cancellation comes with the read under way. At 150 ms it is well ahead of both deadlines.
    QTimer::singleShot(150ms, &cancellation, &TaskCancellation::cancel);
    EXPECT_THROW(read({5000ms, 10000ms}, &cancellation), Cancelled);
}

} // namespace accountUsageHTTPTest
