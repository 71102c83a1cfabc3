#include "core/harness/DeepSeekHarnessWeb.h"

#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "core/model/Cancelled.h"
#include "testsupport/network/LoopbackHttpServer.h"
#include "testsupport/network/RefusingPort.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace deepSeekHarnessWebTest {

using namespace ferrolune;
using namespace ferrolune::test;
using ferrolune::loopback::LoopbackHttpServer;
using Unavailable = DeepSeekHarnessWeb::Unavailable;
using namespace std::chrono_literals;

namespace {

// The check's outcome: the confirmed address, or the case it failed with.
struct Result
{
    std::optional<QUrl> confirmed;
    std::optional<Unavailable::Case> unavailable;
    bool cancelled = false;
};

Result check(DeepSeekHarnessWeb::Transport transport, QUrl address)
{
    Result result;
    try {
        result.confirmed = waitForTask(DeepSeekHarnessWeb::confirmDefaultURL(std::move(transport), address));
    } catch (const Unavailable& error) {
        result.unavailable = error.reason();
    } catch (const Cancelled&) {
        result.cancelled = true;
    }
    return result;
}

class DeepSeekHarnessWebTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    QUrl address() const { return QUrl(QString::fromUtf8(server.origin() + "/")); }

    Result probe(LoopbackHttpServer::Reply reply)
    {
        server.setHandler([reply](const LoopbackHttpServer::Request& request) {
            return request.target == "/" ? reply : LoopbackHttpServer::response(200);
        });
        return check(DeepSeekHarnessWeb::probe(address(), {1000ms, 1500ms}), address());
    }

    LoopbackHttpServer server;
};

const QByteArray refusal = "dsh web authentication required; reopen the URL printed by dsh web.\n";

LoopbackHttpServer::Reply answer(int status, QByteArray contentType, QByteArray body)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!contentType.isEmpty())
        headers.append({"Content-Type", contentType});
    return LoopbackHttpServer::response(status, headers, std::move(body));
}

QCoro::Task<DeepSeekHarnessWeb::ProbeResponse> answerWith(DeepSeekHarnessWeb::ProbeResponse response)
{
    co_return response;
}

QCoro::Task<DeepSeekHarnessWeb::ProbeResponse> failWith(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return {};
}

} // namespace

TEST_F(DeepSeekHarnessWebTest, ConfirmsOnlyTheExactRefusalOfAdshWebService)
{
    EXPECT_EQ(DeepSeekHarnessWeb::defaultURL().toString(), QStringLiteral("http://127.0.0.1:3080/"));
    EXPECT_EQ(DeepSeekHarnessWeb::authenticationRequired().size(), 68);

    struct Row
    {
        const char* what;
        LoopbackHttpServer::Reply reply;
        std::optional<Unavailable::Case> unavailable;
    };
    const Row rows[] = {
        {"exact", answer(401, "text/plain", refusal), std::nullopt},
        {"charset", answer(401, "Text/Plain; charset=utf-8", refusal), std::nullopt},
        {"no final line feed", answer(401, "text/plain", refusal.chopped(1)),
         Unavailable::Case::unrecognizedService},
        {"extra space", answer(401, "text/plain", refusal + ' '), Unavailable::Case::unrecognizedService},
        {"403", answer(403, "text/plain", refusal), Unavailable::Case::unrecognizedService},
        {"200", answer(200, "text/plain", refusal), Unavailable::Case::unrecognizedService},
        {"text/html", answer(401, "text/html", refusal), Unavailable::Case::unrecognizedService},
        {"no content type", answer(401, {}, refusal), Unavailable::Case::unrecognizedService},
        {"302", LoopbackHttpServer::response(302, {{"Location", "/target"}}),
         Unavailable::Case::redirectRefused},
        {"8193 bytes", answer(401, "text/plain", QByteArray(8193, 'x')), Unavailable::Case::responseTooLarge},
        {"8193 bytes chunked",
         LoopbackHttpServer::response(401, {{"Content-Type", "text/plain"}}, QByteArray(8193, 'x'), true),
         Unavailable::Case::responseTooLarge},
    };
    for (const auto& [what, reply, unavailable] : rows) {
        const Result result = probe(reply);
        EXPECT_EQ(result.unavailable, unavailable) << what;
        if (!unavailable) {
            EXPECT_EQ(result.confirmed, address()) << what;
        }
    }
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.target, "/");
        EXPECT_EQ(request.values("Accept"), QList<QByteArray>{"text/plain"});
        EXPECT_TRUE(request.values("Cookie").isEmpty());
        EXPECT_TRUE(request.values("Authorization").isEmpty());
    }
}

TEST_F(DeepSeekHarnessWebTest, FindsNothingWhereNothingListens)
{
    const ferrolune::loopback::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/").arg(closed.port()));
    EXPECT_EQ(check(DeepSeekHarnessWeb::probe(address, {1000ms, 1500ms}), address).unavailable,
              Unavailable::Case::serviceUnavailable);
}

TEST_F(DeepSeekHarnessWebTest, JudgesWhatAnotherTransportReturns)
{
    const QUrl address = DeepSeekHarnessWeb::defaultURL();
    const auto returning = [](DeepSeekHarnessWeb::ProbeResponse response) {
        return [response](QNetworkRequest) { return answerWith(response); };
    };
    EXPECT_EQ(check(returning({address, 401, QStringLiteral("text/plain"), refusal}), address).confirmed,
              address);
    EXPECT_EQ(check(returning({address, 307, std::nullopt, {}}), address).unavailable,
              Unavailable::Case::redirectRefused);
    EXPECT_EQ(check(returning({address, 401, QStringLiteral("text/plain"), QByteArray(8193, 'x')}), address)
                  .unavailable,
              Unavailable::Case::responseTooLarge);
    EXPECT_EQ(
        check(returning({std::nullopt, 401, QStringLiteral("text/plain"), refusal}), address).unavailable,
        Unavailable::Case::unrecognizedService);

    const auto throwing = [](std::exception_ptr error) {
        return [error](QNetworkRequest) { return failWith(error); };
    };
    EXPECT_EQ(check(throwing(std::make_exception_ptr(std::runtime_error("reset"))), address).unavailable,
              Unavailable::Case::serviceUnavailable);
    EXPECT_TRUE(check(throwing(std::make_exception_ptr(Cancelled())), address).cancelled);
}

} // namespace deepSeekHarnessWebTest
