/*
 * Reads standard input to its end and writes standard output in full, each against a deadline on
 * the monotonic clock. Both make the descriptor non-blocking for the call and then loop: check the
 * deadline, try one transfer, and poll briefly if the descriptor is not ready. The short poll is
 * what brings control back to the deadline check.
 */
#include "hooksupport/HookProcess.h"

#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/AgentHookLimits.h"
#include "hooksupport/Instant.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

constexpr std::size_t chunkBytes = 8192;
constexpr int inputPollMilliseconds = 10;
constexpr int outputPollMilliseconds = 5;

// Makes a standard descriptor non-blocking for one operation and gives it its flags back
// afterwards: the descriptor's open file is shared with the agent that started us.
class NonBlockingScope final
{
public:
    // If either fcntl fails, the constructor throws and the destructor does not run, so flags that
    // were never read are not written back.
    explicit NonBlockingScope(int descriptor) : m_descriptor(descriptor)
    {
        m_flags = ::fcntl(descriptor, F_GETFL);
        if (m_flags < 0 || ::fcntl(descriptor, F_SETFL, m_flags | O_NONBLOCK) < 0)
            throw AgentHookFailure(Case::io);
    }
    ~NonBlockingScope() { ::fcntl(m_descriptor, F_SETFL, m_flags); }
    NonBlockingScope(const NonBlockingScope&) = delete;
    NonBlockingScope& operator=(const NonBlockingScope&) = delete;

private:
    int m_descriptor;
    int m_flags = 0;
};

// The result is ignored on purpose: readiness, a timeout and a signal all lead back to the
// caller's loop, which checks the time and tries again.
void waitFor(int descriptor, short events, int milliseconds)
{
    pollfd entry{descriptor, events, 0};
    ::poll(&entry, 1, milliseconds);
}

} // namespace

std::string HookProcess::readInput(double seconds)
{
    const NonBlockingScope nonBlocking(STDIN_FILENO);
    const double deadline = monotonicSeconds() + seconds;
    std::string data;
    char buffer[chunkBytes];
    for (;;) {
        if (monotonicSeconds() >= deadline)
            throw AgentHookFailure(Case::deadline);
        const ssize_t count = PosixIO::readSome(STDIN_FILENO, buffer, sizeof buffer);
        if (count == 0)
            return data;
        if (count > 0) {
            // Checked before appending, so data stays within the limit: exactly inputBytes is
            // accepted, one byte more is refused.
            if (data.size() + static_cast<std::size_t>(count) > AgentHookLimits::inputBytes)
                throw AgentHookFailure(Case::invalidInput);
            data.append(buffer, static_cast<std::size_t>(count));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitFor(STDIN_FILENO, POLLIN, inputPollMilliseconds);
        } else {
            throw AgentHookFailure(Case::io);
        }
    }
}

void HookProcess::writeOutput(std::string_view data, double seconds)
{
    const NonBlockingScope nonBlocking(STDOUT_FILENO);
    const double deadline = monotonicSeconds() + seconds;
    std::size_t position = 0;
    // Empty data returns here without looking at the deadline.
    while (position < data.size()) {
        if (monotonicSeconds() >= deadline)
            throw AgentHookFailure(Case::deadline);
        // 20000 bytes go out as 8192, 8192 and 3616 if each write takes all it is offered; a
        // shorter write just moves position less.
        const std::size_t length = std::min(chunkBytes, data.size() - position);
        const ssize_t count = PosixIO::writeSome(STDOUT_FILENO, data.data() + position, length);
        if (count > 0) {
            position += static_cast<std::size_t>(count);
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitFor(STDOUT_FILENO, POLLOUT, outputPollMilliseconds);
        } else {
            throw AgentHookFailure(Case::io);
        }
    }
}

} // namespace ferrolune
