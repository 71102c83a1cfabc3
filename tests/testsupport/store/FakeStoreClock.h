#pragma once

#include "app/store/StoreClock.h"

#include <QList>
#include <QObject>
#include <memory>
#include <vector>

namespace ferrolune {

// One pending sleep of the fake clock.
class FakeSleeper final : public QObject
{
    Q_OBJECT

public:
    FakeSleeper() = default;
    Q_DISABLE_COPY_MOVE(FakeSleeper)

    double deadline = 0;
    bool done = false;
    bool abandoned = false;

    void wake();

Q_SIGNALS:
    void woke();
};

// Time that moves only when a test says so. Sleeps end, in deadline order, when advance()
// passes their deadline, on cancellation, and with false when the clock goes away; the task
// behind a sleep runs on at the next turn of the event loop (advance() takes those turns).
class FakeStoreClock final : public StoreClock
{
public:
    explicit FakeStoreClock(Instant now = 800000000, double uptime = 1000) : m_now(now), m_uptime(uptime) {}
    ~FakeStoreClock() override;

    Instant now() const override { return m_now; }
    double uptime() const override { return m_uptime; }
    QCoro::Task<bool> sleep(double seconds, std::shared_ptr<TaskCancellation> cancellation) override;

    // Moves the wall clock and the uptime together, letting each woken task run on.
    void advance(double seconds);
    // Runs the tasks whose sleep ended (cancelled ones included).
    static void resumeWoken();
    void setNow(Instant now) { m_now = now; }
    // Sleeps neither finished nor cancelled.
    int pendingSleeps() const;
    // The length of every sleep asked for, in order.
    const QList<double>& sleeps() const { return m_requested; }

private:
    Instant m_now;
    double m_uptime;
    std::vector<std::shared_ptr<FakeSleeper>> m_sleepers;
    QList<double> m_requested;
};

} // namespace ferrolune
