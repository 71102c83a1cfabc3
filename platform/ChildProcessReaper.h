#pragma once

#include "hooksupport/FileDescriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace ferrolune {

// Reaps one child on a shared thread as soon as it ends: kills what is left of its group
// first, then reaps it and hands its pipes to the PipeHolderSweeper. The owner signals the
// child and reads the outcome without ever waiting for the group to go. Once the owner lets
// go, the thread still reaps the child when it ends.
class ChildProcessReaper final
{
public:
    struct State;

    // Watches `pid`, a child of this process nobody else waits for. `reading`: a reading end of
    // its output pipe (or none), `pipes`: the inodes of the pipes it was given. Nothing when
    // the child cannot be watched (no pidfd); the caller then reaps it itself.
    static std::unique_ptr<ChildProcessReaper> watch(pid_t pid, FileDescriptor reading,
                                                     std::vector<std::uint64_t> pipes);
    ~ChildProcessReaper();
    ChildProcessReaper(const ChildProcessReaper&) = delete;
    ChildProcessReaper& operator=(const ChildProcessReaper&) = delete;

    // Has the thread send `signal` to the child's group and to the child, at once unless the
    // child is being reaped (its group was then killed): signalling a big group takes long.
    void signalGroup(int signal);
    // Sends SIGKILL to the child's group and the child on this thread, unless the child is
    // being reaped: for an owner that goes, so nothing of the group outlives it.
    void killGroupNow();
    // Whether the child has been reaped.
    bool ended() const;
    // Once ended: 0-255, or 128 + the signal that ended the child; nothing when someone else
    // reaped it.
    std::optional<int> exitStatus() const;

    // Waits for the child `pid` to end and reaps it: 0-255, or 128 + the signal that ended it;
    // nothing when it is not (or no longer) ours to reap.
    static std::optional<int> reap(pid_t pid);
    // For a process about to exit: waits until every child whose owner let go has been reaped
    // and its pipes handed to the sweeper, or the monotonic `deadline` (UptimeClock) has
    // passed. Whether that happened.
    static bool finishReleased(double deadline);

private:
    explicit ChildProcessReaper(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace ferrolune
