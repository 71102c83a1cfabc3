#pragma once

#include "hooksupport/AgentHookConnection.h"
#include "hooksupport/AgentHookDirectory.h"
#include "hooksupport/AgentHookEnvelope.h"
#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/AgentHookFileLock.h"
#include "hooksupport/AgentHookProvider.h"
#include "hooksupport/Instant.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrolune {

// The on-disk channel between the relay tool and the application: connection records, the saved
// status line, event records, concurrency slots and drop counters under the hook data root.
// The root, which must already exist, is opened and checked once per object, on first use, and
// so is each directory below it; the files in them are checked on every access.
// Failures are AgentHookFailure.
class AgentHookEventQueue final
{
public:
    explicit AgentHookEventQueue(std::string dataRoot) : m_dataRoot(std::move(dataRoot)) {}

    const std::string& dataRoot() const { return m_dataRoot; }

    // The provider's valid connection record.
    AgentHookConnection connection(AgentHookProvider provider) const;

    // Succeeds when the provider's connection is enabled with exactly `generation`.
    void validateConnection(AgentHookProvider provider, std::string_view generation) const;

    // Turns the provider's connection off with a new generation, which invalidates every hook
    // command and record of the old one; yields the new record.
    AgentHookConnection disable(AgentHookProvider provider) const;

    // The user's own status-line command saved before the hook's was installed (Claude Code only).
    std::optional<std::string> originalStatusLineCommand(AgentHookProvider provider) const;

    // The root and the provider's directory, opened and checked, to be handed to a worker process,
    // which takes them over with adoptDirectories() instead of walking to them again.
    std::pair<int, int> checkedDirectories(AgentHookProvider provider) const;

    // Takes over `root` and `providerDirectory` as handed over by checkedDirectories(), each when
    // it is the directory this queue's path names; one that is not is left open as it is, and the
    // queue opens its own on first use.
    void adoptDirectories(AgentHookProvider provider, int root, int providerDirectory) noexcept;

    // One of the four relay front-end slots, held until the lock goes; `busy` when all are taken.
    AgentHookFileLock concurrencySlot() const;

    // How long append() waits for the queue lock unless told otherwise.
    static constexpr double appendLockWait = 0.3;

    // Stores the envelope as an event record, after pruning expired and orphaned records; waits
    // at most `lockWait` seconds for the queue lock. `mayWrite`, when given, is asked last, just
    // before the record is written: false leaves it unwritten, as `deadline`.
    void append(const AgentHookEnvelope& envelope, Instant now, double lockWait = appendLockWait,
                const std::function<bool()>& mayWrite = {}) const;

    // Counts a dropped event by its failure, waiting for the counters lock no later than
    // `deadline` (monotonic seconds). A drop that cannot be counted by then is left in a pending
    // file under metrics/, which the next holder of the lock folds in. Reports nothing.
    void recordDrop(AgentHookFailure::Case failure, double deadline) const noexcept;

    // Folds pending drops into the counters when a relay left some, within `deadline`
    // (monotonic seconds); finding none costs one look-up, not a listing. Reports nothing.
    void foldLeftDrops(double deadline) const noexcept;

    // Folds every pending drop into the counters and sweeps stale temporaries of metrics/,
    // waiting at most `lockWait` seconds for the counters lock. Reports nothing; what it cannot
    // fold now stays pending.
    void foldPendingDrops(double lockWait) const noexcept;

    // Removes the provider's records and yields the valid ones of `generation`, oldest first,
    // without duplicates of the agent's own event ids.
    std::vector<AgentHookEnvelope> consume(AgentHookProvider provider, std::string_view generation,
                                           Instant notBefore, Instant now) const;

private:
    const AgentHookDirectory& root() const;
    // The checked sub-directory `name` of the root, made first when `create` is true.
    const AgentHookDirectory& child(const std::string& name, bool create) const;
    const AgentHookDirectory& providerDirectory(AgentHookProvider provider) const;
    static std::string providerPath(AgentHookProvider provider);
    // The valid record in `directory`, or `invalidState`.
    static AgentHookConnection loadConnection(const AgentHookDirectory& directory);
    // `disabled` or `staleGeneration` unless the record is on with `generation`.
    static void requireCurrent(const AgentHookConnection& connection, std::string_view generation);

    std::string m_dataRoot;
    // Directories already opened and checked, keyed by their path below the root.
    mutable std::optional<AgentHookDirectory> m_root;
    mutable std::map<std::string, AgentHookDirectory, std::less<>> m_directories;
};

} // namespace ferrolune
