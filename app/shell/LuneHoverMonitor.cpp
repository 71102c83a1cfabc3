/*
 * Merges pointer events, timer ticks and direct requests into spaced calls of one sample callback.
 * They all go through requestSample, which keeps at most one call scheduled; runSample makes that
 * call and asks for another while the callback returns true. Requests before start or after stop
 * do nothing, and a generation number cancels work that was scheduled before a stop.
 */
#include "app/shell/LuneHoverMonitor.h"

#include "platform/UptimeClock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <cmath>

namespace ferrolune {

LuneHoverMonitor::LuneHoverMonitor(QObject* parent) : LuneHoverMonitor(UptimeClock::uptime, nullptr, parent)
{}

LuneHoverMonitor::LuneHoverMonitor(Clock clock, Scheduler scheduler, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_scheduler(std::move(scheduler))
{
    if (!m_scheduler) {
        // Rounding up keeps the timer from being set too short: 1/30 s is 33.3 ms and becomes 34
        // ms.
        m_scheduler = [this](double delay, std::function<void()> work) {
            QTimer::singleShot(static_cast<int>(std::ceil(delay * 1000)), this, std::move(work));
        };
    }
    m_tick.setInterval(tickMilliseconds);
    m_tick.setTimerType(Qt::CoarseTimer);
    connect(&m_tick, &QTimer::timeout, this, &LuneHoverMonitor::requestSample);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::screenAdded, this, &LuneHoverMonitor::updateTick);
        connect(application, &QGuiApplication::screenRemoved, this, &LuneHoverMonitor::updateTick);
    }
}

LuneHoverMonitor::~LuneHoverMonitor()
{
    stop();
}

void LuneHoverMonitor::start(Sample sample)
{
    const bool wasRunning = running();
    m_sample = std::move(sample);
    if (!wasRunning) {
        // The strip is one of our windows: its enter, move and leave events show the pointer
        // reaching it.
        QCoreApplication::instance()->installEventFilter(this);
        updateTick();
    }
    requestSample();
}

void LuneHoverMonitor::updateTick()
{
    if (running() && QGuiApplication::screens().size() > 1)
        m_tick.start();
    else
        m_tick.stop();
}

void LuneHoverMonitor::stop()
{
    m_sample = nullptr;
    ++m_generation;
    m_pending = false;
    m_tick.stop();
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    // With minus infinity here, the first sample after a restart has a delay of 0.
    m_lastSample = -std::numeric_limits<double>::infinity();
}

void LuneHoverMonitor::requestSample()
{
    if (!m_sample || m_pending)
        return;
    // If the last sample was at 10.000 s and it is now 10.010 s, the delay is about 0.023 s; once
    // the spacing has passed it is 0.
    const double delay = std::max(m_lastSample + spacing - m_clock(), 0.0);
    m_pending = true;
    const QPointer<LuneHoverMonitor> self(this);
    const std::uint64_t generation = m_generation;
    m_scheduler(delay, [self, generation] {
        if (self)
            self->runSample(generation);
    });
}

void LuneHoverMonitor::runSample(std::uint64_t generation)
{
    // A stale call leaves m_pending alone, since the flag may by now belong to a request made
    // after a restart.
    if (generation != m_generation || !m_sample)
        return;
    // Cleared before the callback runs, so that a request made from inside it is scheduled, not
    // dropped.
    m_pending = false;
    m_lastSample = m_clock();
    if (m_sample())
        requestSample();
}

bool LuneHoverMonitor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        requestSample();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ferrolune
