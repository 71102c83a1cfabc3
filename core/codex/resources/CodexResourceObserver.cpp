/*
 * Runs a loop on its own thread that waits for a deadline, measures without holding a lock, and
 * delivers under the delivery mutex. stop() sets the flag, wakes the wait and passes once through
 * the delivery mutex, so a callback in progress finishes first and a later delivery sees the flag.
 */
#include "core/codex/resources/CodexResourceObserver.h"

#include "platform/UptimeClock.h"

namespace ferrolune {

CodexResourceObserver::CodexResourceObserver(Callback callback, CodexProcessResources::Probe probe)
    : m_callback(std::move(callback)), m_probe(std::move(probe))
{
    m_thread = std::thread([this] { run(); });
}

CodexResourceObserver::~CodexResourceObserver()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void CodexResourceObserver::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the wait's mutex, so the loop cannot test the flag, miss the notification and
        // sleep on until its deadline.
        m_stopped = true;
    }
    m_wake.notify_all();
    // The callback itself may stop the observer; it is then already the only delivery.
    if (m_thread.get_id() != std::this_thread::get_id()) {
        const std::lock_guard delivery(m_delivery);
    }
}

void CodexResourceObserver::run()
{
    auto deadline = std::chrono::steady_clock::now() + firstTickDelay;
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_until(lock, deadline, [this] { return m_stopped.load(); }))
                return;
        }
        const auto measurements = CodexProcessResources::sample(m_probe);
        const auto snapshot = m_reducer.consume(measurements, UptimeClock::uptime(), currentInstant());
        {
            const std::lock_guard delivery(m_delivery);
            // Tested again because a stop may have come during the sampling.
            if (m_stopped)
                return;
            m_callback(snapshot);
        }
        // Missed ticks are not made up for: at most one runs late.
        deadline = std::max(deadline + interval, std::chrono::steady_clock::now());
    }
}

} // namespace ferrolune
