#include "hooksupport/AgentHookDropTally.h"

#include "hooksupport/Instant.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

// A tally this large waits for a fold; the drops beyond it go uncounted.
constexpr off_t tallyBytes = off_t{1} << 20;
// A fold removing the tally between a relay's open and its lock sends the relay to the next one.
constexpr int addAttempts = 3;
constexpr double lockRetry = 0.001;
// Relays hold their shared lock for a write; a fold waits no longer than this for a gap.
constexpr double foldLockWait = 0.05;

} // namespace

void AgentHookDropTally::add(const AgentHookDirectory& metrics, Case failure, double deadline) noexcept
{
    try {
        const std::string name = std::string(prefix) + std::string(rawValue(failure));
        for (int attempt = 0; attempt < addAttempts; ++attempt) {
            FileDescriptor file;
            try {
                file = metrics.openFile(name, O_WRONLY | O_APPEND | O_CREAT);
            } catch (const AgentHookFailure&) {
                // Removed between open and check, or not ours: another try, then give up.
                continue;
            }
            if (!PosixIO::lockUntil(file.get(), LOCK_SH, deadline, lockRetry))
                return;
            struct stat status
            {};
            if (::fstat(file.get(), &status) != 0)
                return;
            if (status.st_nlink == 0)
                continue;
            if (status.st_size < tallyBytes)
                (void)PosixIO::writeSome(file.get(), "1", 1);
            return;
        }
    } catch (...) {
        // Out of memory: the drop goes uncounted.
    }
}

std::optional<AgentHookDropTally> AgentHookDropTally::take(const AgentHookDirectory& metrics,
                                                           const std::string& name, double deadline)
{
    const std::optional<Case> failure =
        name.starts_with(prefix) ? enumFromRawValue<Case>(std::string_view(name).substr(prefix.size()))
                                 : std::nullopt;
    FileDescriptor file;
    try {
        if (failure)
            file = metrics.openFile(name, O_RDONLY);
    } catch (const AgentHookFailure&) {
    }
    if (!file.valid()) {
        metrics.remove(name);
        return std::nullopt;
    }
    struct stat status
    {};
    if (!PosixIO::lockUntil(file.get(), LOCK_EX, std::min(deadline, monotonicSeconds() + foldLockWait),
                            lockRetry) ||
        ::fstat(file.get(), &status) != 0)
        throw AgentHookFailure(Case::busy);
    return AgentHookDropTally(std::move(file), name, *failure, static_cast<std::uint64_t>(status.st_size));
}

} // namespace ferrolune
