#include "platform/PipeHolderSweeper.h"

#include "hooksupport/PosixIO.h"
#include "platform/ProcessTable.h"
#include "platform/UptimeClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace ferrolune {

namespace {

// What is left of a killed group usually ends within milliseconds: only then is /proc searched.
constexpr int groupEndMilliseconds = 200;
constexpr int groupEndCheckMilliseconds = 5;
// Rounds of looking for holders: one that forks while it is killed leaves its copy to the next.
constexpr int pipeHolderRounds = 3;
// How long the killed holders of one round are waited for, together, before the next round.
constexpr double holderEndSeconds = 1.0;

// Set once the process is about to exit: a killed group is no longer given a moment to end.
std::atomic<bool> hurrying = false;

// Whether writers still hold the pipe after `milliseconds`; checked every few milliseconds.
bool writersRemainAfter(int reading, int milliseconds)
{
    for (int waited = 0; PipeHolderSweeper::hasWriters(reading); waited += groupEndCheckMilliseconds) {
        if (waited >= milliseconds)
            return true;
        PosixIO::poll(nullptr, 0, groupEndCheckMilliseconds);
    }
    return false;
}

// Kills every other process of ours that holds one of `pipes`; the pidfds of those killed.
std::vector<FileDescriptor> killPipeHolders(const std::vector<std::uint64_t>& pipes)
{
    std::vector<FileDescriptor> killed;
    const pid_t self = ::getpid();
    for (const pid_t pid : ProcessTable::processIDs()) {
        if (pid == self || !ProcessTable::holdsPipe(pid, pipes))
            continue;
        // The descriptor pins the process, so the one checked again is the one killed.
        FileDescriptor pinned(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (!pinned.valid() || !ProcessTable::holdsPipe(pid, pipes))
            continue;
        if (::syscall(SYS_pidfd_send_signal, pinned.get(), SIGKILL, nullptr, 0) == 0)
            killed.push_back(std::move(pinned));
    }
    return killed;
}

struct Job
{
    FileDescriptor reading;
    std::vector<std::uint64_t> pipes;
};

void sweepJob(const Job& job)
{
    if (!writersRemainAfter(job.reading.get(), hurrying.load() ? 0 : groupEndMilliseconds))
        return;
    for (int round = 0; round < pipeHolderRounds; ++round) {
        const std::vector<FileDescriptor> killed = killPipeHolders(job.pipes);
        if (killed.empty())
            return;
        const double deadline = UptimeClock::uptime() + holderEndSeconds;
        for (const FileDescriptor& holder : killed) {
            pollfd ended{holder.get(), POLLIN, 0};
            const double left = std::max(0.0, deadline - UptimeClock::uptime());
            PosixIO::poll(&ended, 1, static_cast<int>(left * 1000));
        }
        if (!PipeHolderSweeper::hasWriters(job.reading.get()))
            return;
    }
}

// The sweeping thread and its queue of jobs, one job at a time.
class SweepQueue final
{
public:
    // Never destroyed: its thread may be in a sweep while the process exits.
    static SweepQueue& shared()
    {
        static auto* const queue = new SweepQueue;
        started().store(queue);
        return *queue;
    }

    // The queue once it has been started, else nothing.
    static std::atomic<SweepQueue*>& started()
    {
        static std::atomic<SweepQueue*> queue = nullptr;
        return queue;
    }

    void add(Job job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            ++m_unfinished;
        }
        m_wake.notify_all();
    }

    bool waitUntilIdle(double deadline)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_unfinished == 0)
                return true;
            const double left = deadline - UptimeClock::uptime();
            if (left <= 0)
                return false;
            m_wake.wait_for(lock, std::chrono::duration<double>(left));
        }
    }

private:
    SweepQueue()
    {
        std::thread([this] { run(); }).detach();
    }

    [[noreturn]] void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            sweepJob(job);
            {
                const std::lock_guard lock(m_mutex);
                --m_unfinished;
            }
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    // Jobs queued or being swept.
    int m_unfinished = 0;
};

} // namespace

bool PipeHolderSweeper::hasWriters(int reading)
{
    // A poll that fails counts as a writer: the search costs time, never a survivor.
    pollfd entry{reading, POLLIN, 0};
    return ::poll(&entry, 1, 0) < 0 || (entry.revents & POLLHUP) == 0;
}

void PipeHolderSweeper::sweep(FileDescriptor reading, std::vector<std::uint64_t> pipes)
{
    if (!reading.valid() || !hasWriters(reading.get()))
        return;
    SweepQueue::shared().add({std::move(reading), std::move(pipes)});
}

bool PipeHolderSweeper::finish(double deadline)
{
    hurrying.store(true);
    SweepQueue* const queue = SweepQueue::started().load();
    return !queue || queue->waitUntilIdle(deadline);
}

} // namespace ferrolune
