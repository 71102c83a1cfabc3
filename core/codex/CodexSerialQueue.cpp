/*
 * Runs jobs on one worker thread, which shares the job list, the timed job and the stop flag with
 * callers under one mutex. Jobs run with the mutex released, so they may post or set the timer
 * themselves.
 */
#include "core/codex/CodexSerialQueue.h"

namespace ferrolune {

// The thread is the last member, so the state run() uses exists before it starts.
CodexSerialQueue::CodexSerialQueue() : m_thread([this] { run(); }) {}

// Must not run on the queue's own thread, which cannot join itself.
CodexSerialQueue::~CodexSerialQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CodexSerialQueue::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void CodexSerialQueue::runAfter(std::chrono::steady_clock::duration delay, std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_timedAt = std::chrono::steady_clock::now() + delay;
        m_timed = std::move(job);
    }
    m_changed.notify_all();
}

// Needs no wake-up: a worker waiting for the old time finds nothing due and waits again.
void CodexSerialQueue::cancelTimed()
{
    const std::lock_guard lock(m_mutex);
    m_timedAt.reset();
    m_timed = nullptr;
}

void CodexSerialQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_jobs.empty()) {
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        // Tested after the jobs and before the timer, so posted jobs still run and the timed one
        // is dropped.
        if (m_stopping)
            return;
        if (m_timedAt && std::chrono::steady_clock::now() >= *m_timedAt) {
            std::function<void()> job = std::move(m_timed);
            // Cleared before the job runs, so that a timer the job sets for itself survives.
            m_timedAt.reset();
            m_timed = nullptr;
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        if (m_timedAt)
            m_changed.wait_until(lock, *m_timedAt);
        else
            m_changed.wait(lock);
    }
}

} // namespace ferrolune
