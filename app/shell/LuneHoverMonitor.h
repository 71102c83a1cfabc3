#pragma once

#include "app/shell/HoverMonitorInterface.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <limits>

namespace ferrolune {

// Turns pointer movement into calls of one sample callback, at most 30 a second, faster while
// the callback asks for it, and on a periodic tick. Without a view of other clients' pointer
// events (no XInput2 here) the tick runs at the full 30 Hz and the callback reads the pointer.
class LuneHoverMonitor final : public QObject, public HoverMonitorInterface
{
    Q_OBJECT

public:
    using Clock = std::function<double()>;
    // Runs `work` on the main thread after `delay` seconds.
    using Scheduler = std::function<void(double delay, std::function<void()> work)>;

    static constexpr double spacing = 1.0 / 30;

    explicit LuneHoverMonitor(QObject* parent = nullptr);
    LuneHoverMonitor(Clock clock, Scheduler scheduler, QObject* parent = nullptr);
    ~LuneHoverMonitor() override;
    Q_DISABLE_COPY_MOVE(LuneHoverMonitor)

    void start(Sample sample) override;
    void stop() override;
    void requestSample() override;

    bool running() const { return m_tick.isActive(); }
    int tickInterval() const { return m_tick.interval(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runSample(std::uint64_t generation);

    Clock m_clock;
    Scheduler m_scheduler;
    QTimer m_tick;
    bool m_pending = false;
    std::uint64_t m_generation = 0;
    double m_lastSample = -std::numeric_limits<double>::infinity();
    Sample m_sample;
};

} // namespace ferrolune
