/*
 * Checks when the hover monitor calls its sample callback, on a clock that the tests move by hand.
 * The monitor reads the time from ManualTime and queues its delayed work there, and advance runs
 * that work in order of its due time. The callbacks note the time of each sample, so the tests can
 * count samples and measure the gaps between them.
 */
#include "app/shell/LuneHoverMonitor.h"

#include "OffscreenApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace ferrolune::luneHoverMonitorTest {
namespace {

// Time stands still until the test moves it; scheduled work runs when its time has come.
class ManualTime
{
public:
    double now = 100;

    LuneHoverMonitor::Scheduler scheduler()
    {
        return [this](double delay, std::function<void()> work) {
            m_work.push_back({now + delay, std::move(work)});
        };
    }

    // Work that running work queues is picked up in the same call if it falls due in time, so a
    // chain of samples plays out within one advance.
    void advance(double seconds)
    {
        const double end = now + seconds;
        for (;;) {
            auto next = std::min_element(m_work.begin(), m_work.end(),
                                         [](const auto& a, const auto& b) { return a.at < b.at; });
            if (next == m_work.end() || next->at > end)
                break;
            now = std::max(now, next->at);
            // Take the work out and erase its entry before the call: the work may queue more, and
            // a push_back can reallocate the vector and leave next dangling.
            auto work = std::move(next->work);
            m_work.erase(next);
            work();
        }
        now = end;
    }

private:
    struct Work
    {
        double at;
        std::function<void()> work;
    };
    std::vector<Work> m_work;
};

class HoverMonitor : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureOffscreenApplication(); }

    HoverMonitor() : monitor([this] { return time.now; }, time.scheduler()) {}

    HoverMonitorInterface::Sample counting(bool keepFast = false)
    {
        return [this, keepFast] {
            times.push_back(time.now);
            return keepFast;
        };
    }

    ManualTime time;
    LuneHoverMonitor monitor;
    std::vector<double> times;
};

TEST_F(HoverMonitor, FirstSampleRunsAtOnce)
{
    monitor.start(counting());
    time.advance(0);
    EXPECT_EQ(times, std::vector<double>{100});
}

TEST_F(HoverMonitor, ABurstOfEventsIsSpacedToThirtyASecond)
{
    monitor.start(counting());
    for (int i = 0; i < 100; ++i) {
        monitor.requestSample();
        time.advance(0.001);
    }
    // The loop covers 0.1 s. Samples about 0.033 s apart fall near 0, 0.033, 0.067 and 0.1, and
    // the last may miss the end by rounding, so three or four are right.
    EXPECT_LE(times.size(), 4u);
    EXPECT_GE(times.size(), 3u);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], LuneHoverMonitor::spacing - 1e-9);
}

TEST_F(HoverMonitor, ATrueCallbackChainsUntilItSaysFalse)
{
    bool fast = true;
    monitor.start([&] {
        times.push_back(time.now);
        return fast;
    });
    // Samples near 0, 0.033 and 0.067 s make three. The fourth, already due near 0.1 s, is the one
    // that returns false and ends the chain.
    time.advance(0.09);
    EXPECT_EQ(times.size(), 3u);
    fast = false;
    time.advance(0.2);
    EXPECT_EQ(times.size(), 4u);
}

TEST_F(HoverMonitor, RestartSwapsTheCallbackWithoutASecondTimer)
{
    monitor.start(counting());
    time.advance(0);
    std::vector<double> second;
    monitor.start([&] {
        second.push_back(time.now);
        return false;
    });
    EXPECT_TRUE(monitor.running());
    time.advance(0.1);
    EXPECT_EQ(times.size(), 1u);
    EXPECT_EQ(second.size(), 1u);
}

TEST_F(HoverMonitor, ASampleDueBeforeStopNeverRuns)
{
    monitor.start(counting());
    time.advance(0);
    monitor.requestSample();
    monitor.stop();
    EXPECT_FALSE(monitor.running());
    // The scheduler has no way to cancel, so work still queued runs here and has to notice that
    // the monitor was stopped.
    time.advance(1);
    EXPECT_EQ(times.size(), 1u);

    // Started again, it samples at once.
    monitor.start(counting());
    time.advance(0);
    EXPECT_EQ(times.size(), 2u);
}

// The pointer reaching, crossing and leaving one of our windows asks for a sample; other events
// do not, and on one screen nothing wakes the monitor at rest.
TEST_F(HoverMonitor, OnlyPointerEventsOnOurWindowsAskForASample)
{
    monitor.start(counting());
    time.advance(1);
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    EXPECT_FALSE(monitor.ticking());
    QObject window;
    const struct
    {
        QEvent::Type type;
        std::size_t samples;
    } cases[] = {
        {QEvent::Enter, 2},    {QEvent::MouseMove, 3}, {QEvent::Leave, 4},
        {QEvent::KeyPress, 4}, {QEvent::Paint, 4},
    };
    for (const auto& row : cases) {
        QEvent event(row.type);
        QCoreApplication::sendEvent(&window, &event);
        // 0.1 s is longer than the spacing, so a sample asked for by one event is taken before the
        // next event is sent.
        time.advance(0.1);
        EXPECT_EQ(times.size(), row.samples) << "event type " << row.type;
    }

    monitor.stop();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&window, &enter);
    time.advance(1);
    EXPECT_EQ(times.size(), 4u);
}

} // namespace
} // namespace ferrolune::luneHoverMonitorTest
