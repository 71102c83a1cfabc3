/*
 * Tests the service that runs overview reads through one client child and keeps that child between
 * reads. Reads are coroutine tasks awaited through the Qt event loop, and stop() cancels both the
 * running and the queued one. After a failure the service refuses unforced reads until a retry
 * time, which the tests control through a clock of their own. The fake's log of starts shows
 * whether a read launched a child or was turned away first.
 */
#include "core/codex/appserver/CodexOverviewService.h"

#include "core/model/Cancelled.h"
#include "tests/core/codex/ObserverProbe.h"
#include "tests/core/codex/TaskWait.h"
#include "tests/core/codex/appserver/CodexClientFixture.h"
#include "testsupport/Processes.h"

#include <QTest>
#include <atomic>
#include <chrono>

namespace ferrolune::test::codexOverviewServiceTest {
namespace {

using Json = nlohmann::json;
using Case = CodexReadErrorCase;

class CodexOverviewServiceTest : public CodexClientFixture
{
protected:
    void SetUp() override { ensureApplication(); }

    // The clock callback captures the fixture, so the service must not outlive it. The tests keep
    // it in a local, which is destroyed first.
    std::unique_ptr<CodexOverviewService> service(std::optional<QString> executable = std::nullopt)
    {
        return std::make_unique<CodexOverviewService>(
            executable.value_or(QString::fromStdString(FakeCodexScript::executable())), 5,
            [this] { return uptime.load(); });
    }

    // Asks for usage only, which costs two requests: the account and its rate limits.
    static CodexReadResult read(CodexOverviewService& overview, bool force = false)
    {
        return waitForTask(overview.readOverview(false, true, force));
    }

    template <typename Call> static void expectCancelled(Call&& call) { EXPECT_THROW(call(), Cancelled); }

    // A fixed clock for the back-off: only the tests move it.
    std::atomic<double> uptime = 1000;
};

TEST_F(CodexOverviewServiceTest, readsShareOneChild)
{
    const auto overview = service();
    read(*overview);
    read(*overview);
    EXPECT_EQ(fake.starts().size(), 1u);
    std::vector<int> ids;
    for (const Json& request : fake.requests())
        ids.push_back(request["id"].get<int>());
    // The handshake takes id 1 and each read two more. Numbering that runs on without a second
    // handshake proves that the client was reused.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(CodexOverviewServiceTest, nothingRequestedIsCancelled)
{
    const auto overview = service();
    // Even a forced read ends before a child is launched when neither part is wanted.
    expectCancelled([&] { waitForTask(overview->readOverview(false, false, true)); });
    EXPECT_TRUE(fake.starts().empty());
}

TEST_F(CodexOverviewServiceTest, stopEndsTheRunningReadAndTheQueuedOne)
{
    fake.write(Json::parse(R"({"answers": {"account/read": [{"delay": 30}]}})"));
    const auto overview = service();
    QCoro::Task<CodexReadResult> running = overview->readOverview(false, true, false);
    QCoro::Task<CodexReadResult> queued = overview->readOverview(false, true, false);
    // The second logged method is the account request, so the first read is now stuck in its 30
    // second delay and the other is still waiting its turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.methods().size() == 2; }, 5000));

    const auto stoppedAt = std::chrono::steady_clock::now();
    overview->stop();
    expectCancelled([&] { waitForTask(std::move(running)); });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt).count();
    EXPECT_LT(seconds, 1.5);
    expectCancelled([&] { waitForTask(std::move(queued)); });
    EXPECT_EQ(fake.starts().size(), 1u);
    // A cancelled read is not a failure, so no back-off keeps the unforced read below from
    // starting at once.
    EXPECT_EQ(overview->failures(), 0);
    EXPECT_TRUE(processGone(fake.starts()[0]["pid"].get<pid_t>()));

    // The next epoch starts a child of its own.
    fake.write(Json::object());
    read(*overview);
    EXPECT_EQ(fake.starts().size(), 2u);
}

TEST_F(CodexOverviewServiceTest, backOffDoublesUpToItsCap)
{
    const auto overview = service(QStringLiteral("/nonexistent/codex"));
    // Doubles from 5; the seventh step would be 320 and is held at 300. The failure count goes on
    // one step further and stops at 8.
    const double waits[] = {5, 10, 20, 40, 80, 160, 300, 300, 300};
    int failures = 0;
    for (const double wait : waits) {
        SCOPED_TRACE(wait);
        // Forced, because the clock stands still and every repeat falls within the back-off.
        expectFailure(Case::launchFailed, [&] { read(*overview, true); });
        failures = std::min(failures + 1, 8);
        EXPECT_EQ(overview->failures(), failures);
        EXPECT_EQ(overview->retryAt(), uptime + wait);
    }
    // Unforced, the read is refused with requestFailed; launchFailed would mean that it had tried
    // to start the program.
    expectFailure(Case::requestFailed, [&] { read(*overview); });
    // The last retry time is 1000 + 300, so this lies just past it.
    uptime = 1301;
    expectFailure(Case::launchFailed, [&] { read(*overview); });
}

TEST_F(CodexOverviewServiceTest, unforcedReadWaitsOutTheBackOff)
{
    fake.write(Json::parse(R"({"answers": {"account/read": [{"error": {"code": 1}}]}})"));
    const auto overview = service();
    expectFailure(Case::requestFailed, [&] { read(*overview); });
    EXPECT_EQ(overview->failures(), 1);
    fake.write(Json::object());
    // The fake would answer properly by now, yet the read is refused and no second child appears.
    expectFailure(Case::requestFailed, [&] { read(*overview); });
    EXPECT_EQ(fake.starts().size(), 1u);

    // Forcing skips the wait, and success clears both the count and the retry time.
    read(*overview, true);
    EXPECT_EQ(fake.starts().size(), 2u);
    EXPECT_EQ(overview->failures(), 0);
    EXPECT_EQ(overview->retryAt(), 0);
}

TEST_F(CodexOverviewServiceTest, idleDrainNoticesAnEndedChild)
{
    fake.write(Json::parse(R"({"answers": {"account/rateLimits/read": [{"exitAfter": true}]}})"));
    const auto overview = service();
    read(*overview);
    // The child exits after its last answer, when the read has already succeeded. The service has
    // to count that failure without another read being made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overview->failures() == 1; }, 5000));
    EXPECT_EQ(overview->retryAt(), uptime + 5);
    expectFailure(Case::requestFailed, [&] { read(*overview); });
    EXPECT_EQ(fake.starts().size(), 1u);
}

} // namespace
} // namespace ferrolune::test::codexOverviewServiceTest
