#pragma once

#include <cerrno>
#include <cstddef>
#include <poll.h>
#include <string_view>
#include <sys/types.h>

namespace ferrolune {

// Reads and writes that finish what they start: a signal never cuts them short and a partial
// transfer is continued. Each reports failure as the system does (-1 or false, with errno), so
// every caller maps it to its own error.
class PosixIO final
{
public:
    PosixIO() = delete;

    // One read(2), repeated while a signal interrupts it.
    static ssize_t readSome(int descriptor, void* buffer, std::size_t size) noexcept;
    // One write(2), repeated while a signal interrupts it.
    static ssize_t writeSome(int descriptor, const void* data, std::size_t size) noexcept;

    // Reads until `size` bytes are in `buffer` or the file ends; fewer bytes mean its end.
    static ssize_t readFully(int descriptor, void* buffer, std::size_t size) noexcept;
    // The same at `offset`, leaving the file position alone.
    static ssize_t readAt(int descriptor, void* buffer, std::size_t size, off_t offset) noexcept;

    // Writes all of `data`; a write that takes nothing fails with EIO.
    static bool writeFully(int descriptor, std::string_view data) noexcept;

    // One poll(2) over `count` entries for at most `milliseconds` (negative: without end); after
    // a signal's interruption it waits on for what is left of that time. The number of ready
    // entries, 0 once the time is up, or -1.
    static int poll(pollfd* entries, std::size_t count, int milliseconds) noexcept;
    // waitpid for `pid`, blocking, again after an interruption; its answer and `status`.
    static pid_t waitChild(pid_t pid, int* status) noexcept;
    // flock `operation` (LOCK_SH or LOCK_EX) on `descriptor`, tried at least once and then every
    // `retryInterval` seconds until the monotonic `deadline`; false when busy or failed.
    static bool lockUntil(int descriptor, int operation, double deadline, double retryInterval) noexcept;

    // Calls `transfer(done)`, a system call that moves part of `size` bytes and returns how many
    // (or -1 with errno), until all have moved or it returns 0; a signal's interruption is
    // repeated. The total moved, or -1.
    template <typename Transfer> static ssize_t transferFully(std::size_t size, Transfer&& transfer)
    {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t count = transfer(done);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (count == 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        return static_cast<ssize_t>(done);
    }
};

} // namespace ferrolune
