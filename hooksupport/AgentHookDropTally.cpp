#include "hooksupport/AgentHookDropTally.h"

#include "hooksupport/Instant.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

// A tally this large waits for a fold; the drops beyond it go uncounted.
constexpr off_t tallyBytes = off_t{1} << 20;
constexpr double lockRetry = 0.001;
// Relays hold their shared lock for a write; a fold waits no longer than this for a gap.
constexpr double foldLockWait = 0.05;
// A relay gives up on its drop no sooner than this, even past its deadline: it only ever waits
// for a fold to remove a tally it has just counted.
constexpr double addLockWait = 0.1;

} // namespace

void AgentHookDropTally::add(const AgentHookDirectory& metrics, Case failure, double deadline) noexcept
{
    try {
        const std::string first = std::string(prefix) + std::string(rawValue(failure));
        const std::string names[2] = {first, first + std::string(secondSuffix)};
        const double until = std::max(deadline, monotonicSeconds() + addLockWait);
        // Both names are tried at least once, whatever the time: a fold never holds both.
        for (std::size_t attempt = 0; attempt < 2 || monotonicSeconds() < until; ++attempt) {
            if (attempt % 2 == 0 && attempt > 0)
                ::usleep(static_cast<useconds_t>(lockRetry * 1e6));
            FileDescriptor file;
            try {
                file = metrics.openFile(names[attempt % 2], O_WRONLY | O_APPEND | O_CREAT);
            } catch (const AgentHookFailure&) {
                // Removed between open and check, or not ours: another try.
                continue;
            }
            // Held by a fold: the other one is free.
            if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0)
                continue;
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

std::optional<Case> AgentHookDropTally::failureOf(std::string_view name)
{
    if (!name.starts_with(prefix))
        return std::nullopt;
    name.remove_prefix(prefix.size());
    if (name.ends_with(secondSuffix))
        name.remove_suffix(secondSuffix.size());
    return enumFromRawValue<Case>(name);
}

std::optional<AgentHookDropTally> AgentHookDropTally::take(const AgentHookDirectory& metrics,
                                                           const std::string& name, double deadline)
{
    const std::optional<Case> failure = failureOf(name);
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
