#pragma once

#include "app/shell/HoverMonitorInterface.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <limits>

namespace ferrolune {

// Turns pointer movement into calls of one sample callback, at most 30 a second while the callback
// asks for it. The pointer reaching the strip is seen from the enter, move and leave events of
// our own windows, so a pointer at rest or over other clients costs nothing. Only with several
// screens a slow tick also samples, for the strip's place on a screen the panel is not on.
class LuneHoverMonitor final : public QObject, public HoverMonitorInterface
{
    Q_OBJECT

public:
    using Clock = std::function<double()>;
    // Runs `work` on the main thread after `delay` seconds.
    using Scheduler = std::function<void(double delay, std::function<void()> work)>;

    static constexpr double spacing = 1.0 / 30;
    static constexpr int tickMilliseconds = 1000;

    explicit LuneHoverMonitor(QObject* parent = nullptr);
    LuneHoverMonitor(Clock clock, Scheduler scheduler, QObject* parent = nullptr);
    ~LuneHoverMonitor() override;
    Q_DISABLE_COPY_MOVE(LuneHoverMonitor)

    void start(Sample sample) override;
    void stop() override;
    void requestSample() override;

    bool running() const { return static_cast<bool>(m_sample); }
    bool ticking() const { return m_tick.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runSample(std::uint64_t generation);
    void updateTick();

    Clock m_clock;
    Scheduler m_scheduler;
    QTimer m_tick;
    bool m_pending = false;
    std::uint64_t m_generation = 0;
    double m_lastSample = -std::numeric_limits<double>::infinity();
    Sample m_sample;
};

} // namespace ferrolune
