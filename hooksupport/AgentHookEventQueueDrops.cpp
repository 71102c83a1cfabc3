// Counting dropped events in metrics/drops.json.
//
// Many relays fail at the same moment under load, and each may only wait for what is left of
// its own deadline. A drop that cannot get counters.lock in time is left as an empty file
// "pending-<failure>-<index>" instead: made in one exclusive create, so a relay killed at any
// point leaves the drop whole or not at all. Whoever next holds the lock folds those files into
// drops.json and removes them. The index runs from 0 to 255 per failure, which bounds a storm
// to 3072 such files; a drop beyond that is added to its failure's tally, one file per failure
// that holds a count (AgentHookDropTally). Whoever leaves a drop also makes the marker
// "drops-pending", so that relays with nothing to count learn of pending drops without listing
// metrics/; a fold removes the marker before it lists, and makes it again when it leaves any.
#include "hooksupport/AgentHookDropTally.h"
#include "hooksupport/AgentHookEventQueue.h"
#include "hooksupport/AgentHookJson.h"
#include "hooksupport/AgentHookLimits.h"

#include <algorithm>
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
constexpr const char* pendingMarker = "drops-pending";
constexpr std::size_t pendingPerFailure = 256;
// Entries of metrics/: every pending file, the counters, the lock, and room for strays.
constexpr std::size_t metricsEntryLimit = 4096;
// A relay takes pending drops for at most this long, and then takes about as long again to
// remove them: well within its worker's time. The most a storm leaves fits in it many times over.
constexpr double relayFoldSeconds = 0.25;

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

void count(Counters& counters, std::string_view failure, std::uint64_t drops = 1)
{
    std::uint64_t& value = counters[std::string(failure)];
    value = drops > std::numeric_limits<std::uint64_t>::max() - value
                ? std::numeric_limits<std::uint64_t>::max()
                : value + drops;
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

void markPending(const AgentHookDirectory& metrics) noexcept
{
    const FileDescriptor marker(::openat(metrics.descriptor(), pendingMarker,
                                         O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
}

// Leaves the drop for the next holder of counters.lock, in a tally once every name is taken.
// Starting at an index of our own keeps relays failing together from probing the same names.
void leavePending(const AgentHookDirectory& metrics, Case failure, double deadline) noexcept
{
    try {
        const std::string stem = std::string(pendingPrefix) + std::string(rawValue(failure)) + "-";
        const std::size_t first = static_cast<std::size_t>(::getpid()) % pendingPerFailure;
        for (std::size_t step = 0; step < pendingPerFailure; ++step) {
            const std::string name = stem + std::to_string((first + step) % pendingPerFailure);
            const FileDescriptor file(
                ::openat(metrics.descriptor(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
            if (file.valid())
                return markPending(metrics);
            if (errno != EEXIST)
                return;
        }
        AgentHookDropTally::add(metrics, failure, deadline);
        markPending(metrics);
    } catch (...) {
        // Out of memory: the drop goes uncounted.
    }
}

// Writes `counters`; false, with the marker made, when that fails.
bool writeCounters(const AgentHookDirectory& metrics, const Counters& counters)
{
    try {
        metrics.atomicWrite(nlohmann::json(counters).dump(), "drops.json");
        return true;
    } catch (const AgentHookFailure&) {
        markPending(metrics);
        return false;
    }
}

// Under counters.lock, one tally after another, each held only until it is counted and removed:
// relays add to the other tally of its failure meanwhile. False when the counters could not be
// written.
bool foldTallies(const AgentHookDirectory& metrics, Counters& counters, const std::vector<std::string>& names,
                 double deadline, bool& left)
{
    for (const std::string& name : names) {
        if (monotonicSeconds() >= deadline) {
            left = true;
            return true;
        }
        try {
            const std::optional<AgentHookDropTally> taken = AgentHookDropTally::take(metrics, name, deadline);
            if (!taken)
                continue;
            count(counters, rawValue(taken->failure()), taken->count());
            if (!writeCounters(metrics, counters))
                return false;
            metrics.remove(taken->name());
        } catch (const AgentHookFailure&) {
            left = true;
        }
    }
    return true;
}

// Under counters.lock: adds the pending drops and `own`, writes the counters, removes the pending
// files it folded, then folds the tallies. Stops taking them at `deadline`. A file that is not
// one of ours is removed without being counted.
void fold(const AgentHookDirectory& metrics, std::optional<Case> own, double deadline)
{
    Counters counters = readCounters(metrics);
    std::vector<std::string> folded;
    std::vector<std::string> tallies;
    // Gone before the listing: a drop left after it makes the marker again.
    metrics.remove(pendingMarker);
    bool left = false;
    try {
        const std::vector<std::string> names = metrics.names(metricsEntryLimit);
        metrics.removeStaleTemporaries(names, AgentHookLimits::temporaryLifetime, currentInstant());
        for (const std::string& name : names) {
            if (name.starts_with(AgentHookDropTally::prefix)) {
                tallies.push_back(name);
                continue;
            }
            if (!name.starts_with(pendingPrefix))
                continue;
            if (monotonicSeconds() >= deadline) {
                left = true;
                break;
            }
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
        left = true;
    }
    if (own)
        count(counters, rawValue(*own));
    if (!folded.empty() || own) {
        if (!writeCounters(metrics, counters)) {
            // The pending files stay for the next fold; our own drop joins them.
            if (own)
                leavePending(metrics, *own, deadline);
            return;
        }
        // Removed only once counted: a fold cut short counts a drop twice rather than never.
        for (const std::string& name : folded)
            metrics.remove(name);
    }
    if (foldTallies(metrics, counters, tallies, deadline, left) && left)
        markPending(metrics);
}

} // namespace

void AgentHookEventQueue::recordDrop(AgentHookFailure::Case failure, double deadline) const noexcept
{
    try {
        const AgentHookDirectory& metrics = child("metrics", true);
        std::optional<AgentHookFileLock> held;
        try {
            held = metrics.lock("counters.lock", deadline - monotonicSeconds(), countersLockRetry);
        } catch (const AgentHookFailure&) {
            leavePending(metrics, failure, deadline);
            return;
        }
        fold(metrics, failure, std::min(deadline, monotonicSeconds() + relayFoldSeconds));
    } catch (...) {
        // Counting never fails visibly.
    }
}

void AgentHookEventQueue::foldLeftDrops(double deadline) const noexcept
{
    try {
        // Only a hint: the fold it starts goes through the checked directory.
        struct stat marker
        {};
        if (::fstatat(root().descriptor(), (std::string("metrics/") + pendingMarker).c_str(), &marker,
                      AT_SYMLINK_NOFOLLOW) != 0)
            return;
        const AgentHookDirectory& metrics = child("metrics", false);
        const AgentHookFileLock held =
            metrics.lock("counters.lock", deadline - monotonicSeconds(), countersLockRetry);
        fold(metrics, std::nullopt, std::min(deadline, monotonicSeconds() + relayFoldSeconds));
    } catch (...) {
        // Nothing held or nothing readable: the pending drops wait for the next fold.
    }
}

void AgentHookEventQueue::foldPendingDrops(double lockWait) const noexcept
{
    try {
        const AgentHookDirectory& metrics = child("metrics", true);
        const AgentHookFileLock held = metrics.lock("counters.lock", lockWait, countersLockRetry);
        fold(metrics, std::nullopt, std::numeric_limits<double>::infinity());
    } catch (...) {
        // Nothing held or nothing readable: the pending drops wait for the next fold.
    }
}

} // namespace ferrolune
