// Counting dropped events in metrics/drops.json.
//
// Many relays fail at the same moment under load, and each may only wait for what is left of
// its own deadline. A drop that cannot get counters.lock in time is left as an empty file
// "pending-<failure>-<index>" instead: made in one exclusive create, so a relay killed at any
// point leaves the drop whole or not at all. Whoever next holds the lock folds those files into
// drops.json and removes them. The index runs from 0 to 255 per failure, which bounds a storm
// to 3072 such files; a drop beyond that goes uncounted.
#include "hooksupport/AgentHookEventQueue.h"
#include "hooksupport/AgentHookJson.h"
#include "hooksupport/AgentHookLimits.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;
using Counters = std::map<std::string, std::uint64_t>;

constexpr std::size_t countersBytes = 4096;
constexpr double countersLockRetry = 0.001;
constexpr std::string_view pendingPrefix = "pending-";
constexpr std::size_t pendingPerFailure = 256;
// Entries of metrics/: every pending file, the counters, the lock, and room for strays.
constexpr std::size_t metricsEntryLimit = 4096;
// A relay folds only this many pending drops, so that holding the lock stays within its margin.
constexpr std::size_t relayFoldLimit = 64;

// The counters of known failures; an unreadable file counts as empty.
Counters readCounters(const AgentHookDirectory& metrics)
{
    Counters counters;
    try {
        const nlohmann::json object =
            AgentHookJson::parseObject(metrics.read("drops.json", countersBytes), Case::invalidState);
        for (const auto& [key, value] : object.items()) {
            if (!value.is_number_unsigned())
                return {};
            if (enumFromRawValue<Case>(key))
                counters[key] = value.get<std::uint64_t>();
        }
    } catch (const std::exception&) {
        return {};
    }
    return counters;
}

void count(Counters& counters, std::string_view failure)
{
    std::uint64_t& value = counters[std::string(failure)];
    if (value < std::numeric_limits<std::uint64_t>::max())
        ++value;
}

// The failure a pending-drop name carries, or nothing for a name that is not one we write.
std::optional<Case> pendingFailure(std::string_view name)
{
    if (!name.starts_with(pendingPrefix))
        return std::nullopt;
    name.remove_prefix(pendingPrefix.size());
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = name.substr(dash + 1);
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc() || end != digits.data() + digits.size() || index >= pendingPerFailure ||
        std::to_string(index) != digits)
        return std::nullopt;
    return enumFromRawValue<Case>(name.substr(0, dash));
}

// A pending file as this user's relays make it: an empty private regular file with one link.
bool ownPendingFile(const AgentHookDirectory& metrics, const std::string& name)
{
    struct stat status
    {};
    return ::fstatat(metrics.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode) && status.st_uid == ::getuid() && status.st_nlink == 1 &&
           (status.st_mode & 077) == 0 && status.st_size == 0;
}

// Leaves the drop for the next holder of counters.lock. Starting at an index of our own keeps
// relays failing together from probing the same names.
void leavePending(const AgentHookDirectory& metrics, Case failure) noexcept
{
    try {
        const std::string stem = std::string(pendingPrefix) + std::string(rawValue(failure)) + "-";
        const std::size_t first = static_cast<std::size_t>(::getpid()) % pendingPerFailure;
        for (std::size_t step = 0; step < pendingPerFailure; ++step) {
            const std::string name = stem + std::to_string((first + step) % pendingPerFailure);
            const FileDescriptor file(
                ::openat(metrics.descriptor(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
            if (file.valid() || errno != EEXIST)
                return;
        }
    } catch (...) {
        // Out of memory: the drop goes uncounted.
    }
}

// Under counters.lock: adds up to `limit` pending drops and `own`, writes the counters, then
// removes the pending files it folded. Stops taking pending files at `deadline`. A file that is
// not one of ours is removed without being counted.
void fold(const AgentHookDirectory& metrics, std::optional<Case> own, double deadline, std::size_t limit)
{
    Counters counters = readCounters(metrics);
    std::vector<std::string> folded;
    try {
        const std::vector<std::string> names = metrics.names(metricsEntryLimit);
        metrics.removeStaleTemporaries(names, AgentHookLimits::temporaryLifetime, currentInstant());
        for (const std::string& name : names) {
            if (folded.size() >= limit || monotonicSeconds() >= deadline)
                break;
            if (!name.starts_with(pendingPrefix))
                continue;
            const std::optional<Case> failure = pendingFailure(name);
            if (!failure || !ownPendingFile(metrics, name)) {
                metrics.remove(name);
                continue;
            }
            count(counters, rawValue(*failure));
            folded.push_back(name);
        }
    } catch (const AgentHookFailure&) {
        // Unlistable: only our own drop is counted this time.
    }
    if (own)
        count(counters, rawValue(*own));
    if (folded.empty() && !own)
        return;
    try {
        metrics.atomicWrite(nlohmann::json(counters).dump(), "drops.json");
    } catch (const AgentHookFailure&) {
        // The pending files stay for the next fold; our own drop joins them.
        if (own)
            leavePending(metrics, *own);
        return;
    }
    // Removed only once counted: a fold cut short counts a drop twice rather than never.
    for (const std::string& name : folded)
        metrics.remove(name);
}

} // namespace

void AgentHookEventQueue::recordDrop(AgentHookFailure::Case failure, double deadline) const noexcept
{
    try {
        const AgentHookDirectory metrics = root().child("metrics", true);
        std::optional<AgentHookFileLock> held;
        try {
            held = metrics.lock("counters.lock", deadline - monotonicSeconds(), countersLockRetry);
        } catch (const AgentHookFailure&) {
            leavePending(metrics, failure);
            return;
        }
        fold(metrics, failure, deadline, relayFoldLimit);
    } catch (...) {
        // Counting never fails visibly.
    }
}

void AgentHookEventQueue::foldPendingDrops(double lockWait) const noexcept
{
    try {
        const AgentHookDirectory metrics = root().child("metrics", true);
        const AgentHookFileLock held = metrics.lock("counters.lock", lockWait, countersLockRetry);
        fold(metrics, std::nullopt, std::numeric_limits<double>::infinity(),
             std::numeric_limits<std::size_t>::max());
    } catch (...) {
        // Nothing held or nothing readable: the pending drops wait for the next fold.
    }
}

} // namespace ferrolune
