/*
 * Wraps system calls so that an interruption by a signal leads to another try. The single calls
 * loop on EINTR themselves, while the full transfers hand transferFully a lambda that resumes
 * after the bytes already done. The timed waits compute what is left from a monotonic deadline, so
 * repeated signals do not stretch them.
 */
#include "hooksupport/PosixIO.h"

#include "hooksupport/Instant.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune {

ssize_t PosixIO::readSome(int descriptor, void* buffer, std::size_t size) noexcept
{
    ssize_t count = 0;
    do {
        count = ::read(descriptor, buffer, size);
    } while (count < 0 && errno == EINTR);
    return count;
}

ssize_t PosixIO::writeSome(int descriptor, const void* data, std::size_t size) noexcept
{
    ssize_t count = 0;
    do {
        count = ::write(descriptor, data, size);
    } while (count < 0 && errno == EINTR);
    return count;
}

ssize_t PosixIO::readFully(int descriptor, void* buffer, std::size_t size) noexcept
{
    auto* bytes = static_cast<char*>(buffer);
    return transferFully(size,
                         [&](std::size_t done) { return ::read(descriptor, bytes + done, size - done); });
}

ssize_t PosixIO::readAt(int descriptor, void* buffer, std::size_t size, off_t offset) noexcept
{
    auto* bytes = static_cast<char*>(buffer);
    return transferFully(size, [&](std::size_t done) {
        // The offset moves along with the buffer: with 30 of 80 bytes read from offset 100, the
        // next call asks for 50 at 130.
        return ::pread(descriptor, bytes + done, size - done, offset + static_cast<off_t>(done));
    });
}

bool PosixIO::writeFully(int descriptor, std::string_view data) noexcept
{
    const ssize_t written = transferFully(data.size(), [&](std::size_t done) {
        return ::write(descriptor, data.data() + done, data.size() - done);
    });
    if (written < 0)
        return false;
    if (static_cast<std::size_t>(written) < data.size()) {
        // A write that returns 0 sets no errno, so the caller would otherwise find a stale one.
        errno = EIO;
        return false;
    }
    return true;
}

pid_t PosixIO::waitChild(pid_t pid, int* status) noexcept
{
    pid_t reaped = -1;
    while ((reaped = ::waitpid(pid, status, 0)) < 0 && errno == EINTR) {
    }
    return reaped;
}

int PosixIO::poll(pollfd* entries, std::size_t count, int milliseconds) noexcept
{
    const double deadline = monotonicSeconds() + milliseconds / 1000.0;
    int wait = milliseconds;
    for (;;) {
        const int ready = ::poll(entries, static_cast<nfds_t>(count), wait);
        if (ready >= 0 || errno != EINTR)
            return ready;
        // Rounded up so that a remainder below a millisecond still waits: 100 ms interrupted after
        // 40.5 leaves 59.5, passed as 60. Past the deadline this gives 0, one last look without
        // blocking.
        if (milliseconds >= 0)
            wait = static_cast<int>(std::max(0.0, std::ceil((deadline - monotonicSeconds()) * 1000)));
    }
}

bool PosixIO::lockUntil(int descriptor, int operation, double deadline, double retryInterval) noexcept
{
    for (;;) {
        if (::flock(descriptor, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // Must be positive below, as clamp needs its upper bound no lower than 0. With 0.03 s left
        // and an interval of 0.1, the sleep is 0.03 and one more try follows.
        const double left = deadline - monotonicSeconds();
        if (left <= 0)
            return false;
        ::usleep(static_cast<useconds_t>(std::clamp(retryInterval, 0.0, left) * 1e6));
    }
}

} // namespace ferrolune
