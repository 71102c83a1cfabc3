#include "platform/ChildProcessReaper.h"

#include "hooksupport/PosixIO.h"
#include "platform/PipeHolderSweeper.h"
#include "platform/UptimeClock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ferrolune {

struct ChildProcessReaper::State
{
    pid_t pid = -1;
    // Readable once the child has ended; the thread's alone.
    FileDescriptor ended;
    FileDescriptor reading;
    std::vector<std::uint64_t> pipes;
    std::mutex signalling;
    // Signals the owner asked for, sent by the thread in order.
    std::vector<int> pending;
    // Set by the thread before it reaps: from then on the child's id may name another process.
    bool reaping = false;
    std::optional<int> status;
    // Set once `status` is final.
    std::atomic<bool> reaped = false;
    // Under `signalling`: the owner let go before the thread was done (counted in
    // `ReleasedChildren`), and the thread is done: reaped and its pipes handed on.
    bool released = false;
    bool done = false;
};

namespace {

// Children whose owner let go before the thread had reaped them and handed on their pipes: a
// process about to exit waits for them, since the thread dies with it.
struct ReleasedChildren
{
    std::mutex mutex;
    std::condition_variable finished;
    int count = 0;

    static ReleasedChildren& shared()
    {
        // Never destroyed: waited for while the process exits.
        static auto* const children = new ReleasedChildren;
        return *children;
    }

    void add()
    {
        const std::lock_guard lock(mutex);
        ++count;
    }

    void remove()
    {
        {
            const std::lock_guard lock(mutex);
            --count;
        }
        finished.notify_all();
    }
};

// The thread that waits for every watched child at once.
class ReaperThread final
{
public:
    // Never destroyed: its thread may be waiting while the process exits.
    static ReaperThread* shared()
    {
        static auto* const thread = start();
        return thread;
    }

    void add(std::shared_ptr<ChildProcessReaper::State> state)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_added.push_back(std::move(state));
        }
        wake();
    }

    void wake()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake.get(), &one, sizeof one);
    }

private:
    explicit ReaperThread(FileDescriptor wake) : m_wake(std::move(wake)) {}

    static ReaperThread* start()
    {
        FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake.valid())
            return nullptr;
        auto* const thread = new ReaperThread(std::move(wake));
        try {
            std::thread([thread] { thread->run(); }).detach();
        } catch (const std::system_error&) {
            delete thread;
            return nullptr;
        }
        return thread;
    }

    [[noreturn]] void run()
    {
        std::vector<std::shared_ptr<ChildProcessReaper::State>> watched;
        std::vector<pollfd> entries;
        for (;;) {
            entries.assign(1, pollfd{m_wake.get(), POLLIN, 0});
            for (const auto& state : watched)
                entries.push_back({state->ended.get(), POLLIN, 0});
            if (::poll(entries.data(), entries.size(), -1) < 0)
                continue;
            if (entries.front().revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(m_wake.get(), &count, sizeof count);
                for (const auto& state : watched)
                    sendPending(*state);
            }
            std::vector<std::shared_ptr<ChildProcessReaper::State>> waiting;
            for (std::size_t index = 0; index < watched.size(); ++index) {
                if (entries.at(index + 1).revents != 0)
                    finish(*watched.at(index));
                else
                    waiting.push_back(std::move(watched.at(index)));
            }
            watched = std::move(waiting);
            // Added after the poll began: seen at once, in case they ended or were signalled.
            std::vector<std::shared_ptr<ChildProcessReaper::State>> added;
            {
                const std::lock_guard lock(m_mutex);
                added.swap(m_added);
            }
            for (auto& state : added) {
                sendPending(*state);
                watched.push_back(std::move(state));
            }
        }
    }

    // Only this thread reaps, so the child's id is still its own while it sends them.
    static void sendPending(ChildProcessReaper::State& state)
    {
        std::vector<int> requested;
        {
            const std::lock_guard lock(state.signalling);
            requested.swap(state.pending);
        }
        for (const int signal : requested) {
            ::kill(-state.pid, signal);
            // The child may have left its group.
            ::kill(state.pid, signal);
        }
    }

    static void finish(ChildProcessReaper::State& state)
    {
        {
            const std::lock_guard lock(state.signalling);
            state.reaping = true;
            state.pending.clear();
        }
        // The leader is not reaped yet, so its group id still names its group.
        ::kill(-state.pid, SIGKILL);
        state.status = ChildProcessReaper::reap(state.pid);
        state.reaped.store(true, std::memory_order_release);
        state.ended.reset();
        PipeHolderSweeper::sweep(std::move(state.reading), std::move(state.pipes));
        bool released = false;
        {
            const std::lock_guard lock(state.signalling);
            state.done = true;
            released = state.released;
        }
        if (released)
            ReleasedChildren::shared().remove();
    }

    FileDescriptor m_wake;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<ChildProcessReaper::State>> m_added;
};

} // namespace

std::unique_ptr<ChildProcessReaper> ChildProcessReaper::watch(pid_t pid, FileDescriptor reading,
                                                              std::vector<std::uint64_t> pipes)
{
    ReaperThread* const thread = ReaperThread::shared();
    FileDescriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!thread || !ended.valid())
        return nullptr;
    auto state = std::make_shared<State>();
    state->pid = pid;
    state->ended = std::move(ended);
    state->reading = std::move(reading);
    state->pipes = std::move(pipes);
    thread->add(state);
    return std::unique_ptr<ChildProcessReaper>(new ChildProcessReaper(std::move(state)));
}

ChildProcessReaper::ChildProcessReaper(std::shared_ptr<State> state) : m_state(std::move(state)) {}

ChildProcessReaper::~ChildProcessReaper()
{
    const std::lock_guard lock(m_state->signalling);
    if (m_state->done)
        return;
    m_state->released = true;
    ReleasedChildren::shared().add();
}

bool ChildProcessReaper::finishReleased(double deadline)
{
    ReleasedChildren& children = ReleasedChildren::shared();
    std::unique_lock lock(children.mutex);
    for (;;) {
        if (children.count == 0)
            return true;
        const double left = deadline - UptimeClock::uptime();
        if (left <= 0)
            return false;
        children.finished.wait_for(lock, std::chrono::duration<double>(left));
    }
}

void ChildProcessReaper::signalGroup(int signal)
{
    {
        const std::lock_guard lock(m_state->signalling);
        if (m_state->reaping)
            return;
        m_state->pending.push_back(signal);
    }
    ReaperThread::shared()->wake();
}

void ChildProcessReaper::killGroupNow()
{
    const std::lock_guard lock(m_state->signalling);
    if (m_state->reaping)
        return;
    ::kill(-m_state->pid, SIGKILL);
    ::kill(m_state->pid, SIGKILL);
}

bool ChildProcessReaper::ended() const
{
    return m_state->reaped.load(std::memory_order_acquire);
}

std::optional<int> ChildProcessReaper::exitStatus() const
{
    return ended() ? m_state->status : std::nullopt;
}

std::optional<int> ChildProcessReaper::reap(pid_t pid)
{
    int status = 0;
    if (PosixIO::waitChild(pid, &status) != pid)
        return std::nullopt;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace ferrolune
