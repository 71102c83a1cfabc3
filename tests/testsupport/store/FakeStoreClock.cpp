#include "testsupport/store/FakeStoreClock.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QEventLoop>
#include <algorithm>

namespace ferrolune {

void FakeSleeper::wake()
{
    if (done)
        return;
    done = true;
    Q_EMIT woke();
}

FakeStoreClock::~FakeStoreClock()
{
    const auto sleepers = std::move(m_sleepers);
    for (const auto& sleeper : sleepers) {
        sleeper->abandoned = true;
        sleeper->wake();
    }
}

QCoro::Task<bool> FakeStoreClock::sleep(double seconds, std::shared_ptr<TaskCancellation> cancellation)
{
    m_requested.append(seconds);
    if (cancellation->isCancelled())
        co_return false;
    auto sleeper = std::make_shared<FakeSleeper>();
    sleeper->deadline = m_uptime + std::max(seconds, 0.0);
    m_sleepers.push_back(sleeper);
    const auto connection = QObject::connect(cancellation.get(), &TaskCancellation::cancelled, sleeper.get(),
                                             [raw = sleeper.get()] { raw->wake(); });
    co_await qCoro(sleeper.get(), &FakeSleeper::woke);
    QObject::disconnect(connection);
    co_return !cancellation->isCancelled() && !sleeper->abandoned;
}

void FakeStoreClock::advance(double seconds)
{
    const double target = m_uptime + seconds;
    while (true) {
        std::erase_if(m_sleepers, [](const auto& sleeper) { return sleeper->done; });
        const auto next =
            std::min_element(m_sleepers.begin(), m_sleepers.end(),
                             [](const auto& a, const auto& b) { return a->deadline < b->deadline; });
        if (next == m_sleepers.end() || (*next)->deadline > target)
            break;
        const double deadline = (*next)->deadline;
        m_now += deadline - m_uptime;
        m_uptime = deadline;
        // Woken sleepers may sleep again at once: collect before resuming any.
        std::vector<std::shared_ptr<FakeSleeper>> due;
        for (const auto& sleeper : m_sleepers) {
            if (sleeper->deadline <= deadline)
                due.push_back(sleeper);
        }
        for (const auto& sleeper : due)
            sleeper->wake();
        resumeWoken();
    }
    m_now += target - m_uptime;
    m_uptime = target;
}

void FakeStoreClock::resumeWoken()
{
    // QCoro resumes a coroutine awaiting a signal through a queued call.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int FakeStoreClock::pendingSleeps() const
{
    return static_cast<int>(std::count_if(m_sleepers.begin(), m_sleepers.end(),
                                          [](const auto& sleeper) { return !sleeper->done; }));
}

} // namespace ferrolune
