#include "core/servers/OpenCodeServerHTTP.h"

#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "core/model/Cancelled.h"
#include "core/servers/OpenCodeServerError.h"
#include "testsupport/network/LoopbackHttpServer.h"
#include "testsupport/network/RefusingPort.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <variant>

namespace openCodeServerHTTPTest {

using namespace ferrolune;
using namespace ferrolune::test;
using ferrolune::loopback::LoopbackHttpServer;
using Case = OpenCodeServerError::Case;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype cap = 1048576;

// The body, the error case, or "cancelled".
using Outcome = std::variant<QByteArray, Case, std::monostate>;

class OpenCodeServerHTTPTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    Outcome read(OpenCodeServerHTTP& transport, TaskCancellation* cancellation = nullptr)
    {
        QNetworkRequest request(QUrl(QString::fromLatin1(server.origin() + "/global/health")));
        try {
            return waitForTask(transport.read(request, cancellation));
        } catch (const OpenCodeServerError& error) {
            return error.reason();
        } catch (const Cancelled&) {
            return std::monostate{};
        }
    }

    Outcome answer(const LoopbackHttpServer::Reply& reply)
    {
        server.setHandler([reply](const LoopbackHttpServer::Request&) { return reply; });
        OpenCodeServerHTTP transport;
        return read(transport);
    }

    LoopbackHttpServer server;
};

TEST_F(OpenCodeServerHTTPTest, ReturnsOnlyTheBodyOfASuccessfulAnswer)
{
    const QByteArray full(cap, 'a');
    const auto withLength = [](const QByteArray& declared) {
        LoopbackHttpServer::Reply reply;
        reply.head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + declared + "\r\n\r\n";
        reply.body = "{}";
        reply.closeAfter = 2;
        return reply;
    };
    const std::pair<const char*, std::pair<LoopbackHttpServer::Reply, Outcome>> cases[] = {
        {"exactly the cap", {LoopbackHttpServer::response(200, {}, full), full}},
        {"one byte more, undeclared",
         {LoopbackHttpServer::response(200, {}, full + "b", true), Case::invalidResponse}},
        {"declared one byte more", {withLength(QByteArray::number(cap + 1)), Case::unavailable}},
        {"401", {LoopbackHttpServer::response(401), Case::authentication}},
        {"403", {LoopbackHttpServer::response(403), Case::authentication}},
        {"404", {LoopbackHttpServer::response(404), Case::unavailable}},
        {"500", {LoopbackHttpServer::response(500), Case::unavailable}},
        {"204", {LoopbackHttpServer::response(204), Case::unavailable}},
        {"302", {LoopbackHttpServer::response(302, {{"Location", "/elsewhere"}}), Case::unavailable}},
    };
    for (const auto& [name, testCase] : cases) {
        const Outcome outcome = answer(testCase.first);
        EXPECT_TRUE(outcome == testCase.second) << name;
    }
    // The redirect was not followed.
    for (const LoopbackHttpServer::Request& request : server.requests())
        EXPECT_EQ(request.target, QByteArray("/global/health"));
}

TEST_F(OpenCodeServerHTTPTest, GivesUpOnASilentServer)
{
    LoopbackHttpServer::Reply silent;
    silent.body = "x";
    silent.dribbleBytes = 1;
    silent.dribbleInterval = 60000;
    server.setHandler([silent](const LoopbackHttpServer::Request&) { return silent; });
    OpenCodeServerHTTP transport;
    QElapsedTimer timer;
    timer.start();
    // A timer of the silence allowed, run beside the read, shows how late this process's timers
    // fire on a busy machine: the read gives up with it, well before the whole exchange's limit.
    const OpenCodeServerHTTP::Timeouts limits;
    std::optional<qint64> silenceEnded;
    QObject context;
    QTimer::singleShot(limits.transfer, &context, [&] { silenceEnded = timer.elapsed(); });
    EXPECT_TRUE(read(transport) == Outcome(Case::unavailable));
    const qint64 ended = timer.elapsed();
    EXPECT_GE(ended, 3500);
    EXPECT_LT(ended, silenceEnded.value_or(ended) + (limits.total - limits.transfer).count());
}

TEST_F(OpenCodeServerHTTPTest, ReportsACancelWhileTheBodyArrives)
{
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::response(200, {}, QByteArray(4000, 'a'));
    slow.dribbleBytes = 100;
    slow.dribbleInterval = 50;
    server.setHandler([slow](const LoopbackHttpServer::Request&) { return slow; });
    OpenCodeServerHTTP transport;
    TaskCancellation cancellation;
    QTimer::singleShot(300, &cancellation, &TaskCancellation::cancel);
    EXPECT_TRUE(read(transport, &cancellation) == Outcome(std::monostate{}));
}

TEST_F(OpenCodeServerHTTPTest, ReportsARefusedConnectionAsUnavailable)
{
    const ferrolune::loopback::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    OpenCodeServerHTTP transport;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closed.port())));
    try {
        waitForTask(transport.read(request, nullptr));
        ADD_FAILURE() << "read succeeded";
    } catch (const OpenCodeServerError& error) {
        EXPECT_EQ(error.reason(), Case::unavailable);
    }
}

} // namespace

} // namespace openCodeServerHTTPTest
