/*
 * Checks two building blocks for waiting: a sleep that can be cancelled, and work done on another
 * thread whose result is handed back. Both need an event loop, so the fixture makes sure an
 * application exists before each test.
 */
#include "app/store/DetachedTask.h"
#include "app/store/SystemStoreClock.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace ferrolune::storeTasksTest {
namespace {

// QCoro::waitFor never returns when the awaited task throws: the catch happens in a coroutine.
QCoro::Task<bool> failsWithRuntimeError(QCoro::Task<int> task)
{
    try {
        co_await std::move(task);
    } catch (const std::runtime_error&) {
        co_return true;
    }
    co_return false;
}

class StoreTasksTest : public ::testing::Test
{
protected:
    void SetUp() override { StoreOverFakes::ensureApplication(); }
};

TEST_F(StoreTasksTest, ASleepEndsWhenItsTimeIsUpOrAtOnceWhenCancelled)
{
    SystemStoreClock clock;
    EXPECT_TRUE(QCoro::waitFor(clock.sleep(0.02, std::make_shared<TaskCancellation>())));

    auto cancellation = std::make_shared<TaskCancellation>();
    QTimer::singleShot(20, [cancellation] { cancellation->cancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(QCoro::waitFor(clock.sleep(60, cancellation)));
    // The bound is far from both 20 ms and the full 60 seconds, so a slow machine does not fail
    // the test but an ignored cancellation does.
    EXPECT_LT(elapsed.elapsed(), 30000);

    // The token is already cancelled here, so the sleep must end without waiting at all.
    EXPECT_FALSE(QCoro::waitFor(clock.sleep(60, cancellation)));
}

TEST_F(StoreTasksTest, DetachedWorkRunsOffTheMainThreadAndAnswersOnIt)
{
    QThread* const main = QThread::currentThread();
    const auto worker = QCoro::waitFor(awaitDetached<QThread*>([] { return QThread::currentThread(); }));
    EXPECT_NE(worker, main);

    EXPECT_TRUE(QCoro::waitFor(
        failsWithRuntimeError(awaitDetached<int>([]() -> int { throw std::runtime_error("read failed"); }))));
}

TEST_F(StoreTasksTest, AResultForAReceiverThatIsGoneIsDropped)
{
    bool delivered = false;
    auto receiver = std::make_unique<QObject>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    runDetached<int>(
        receiver.get(),
        [finished] {
            QThread::msleep(20);
            finished->store(true);
            return 1;
        },
        [&delivered](DetachedResult<int>) { delivered = true; });
    receiver.reset();
    while (!finished->load())
        QThread::msleep(1);
    // Gives a posted result the chance to be delivered. Without it `delivered` would be false even
    // if the missing receiver were ignored.
    StoreOverFakes::settle();
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace ferrolune::storeTasksTest
