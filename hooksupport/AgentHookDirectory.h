#pragma once

#include "hooksupport/AgentHookFileLock.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/Instant.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace ferrolune {

// A verified handle on one private directory of the hook data root, which programs of different
// trust share. It was opened component by component from "/" without following links and checked
// for owner, mode, link count and access-control entries; every later call is relative to it, so
// a path swapped for a link afterwards cannot redirect them. Failures are AgentHookFailure.
class AgentHookDirectory final
{
public:
    // `root` is an absolute path; with `create`, its last component is made (mode 0700) when missing.
    AgentHookDirectory(std::string_view root, bool create);
    AgentHookDirectory(AgentHookDirectory&&) noexcept = default;
    AgentHookDirectory& operator=(AgentHookDirectory&&) noexcept = default;
    AgentHookDirectory(const AgentHookDirectory&) = delete;
    AgentHookDirectory& operator=(const AgentHookDirectory&) = delete;

    int descriptor() const { return m_descriptor.get(); }

    // The private sub-directory `name`, made first when `create` is true.
    AgentHookDirectory child(std::string_view name, bool create) const;

    // `descriptor`, a directory this program opened and checked as above and handed on (the relay
    // front end to its worker), when it is the very directory `path` names relative to `base` (not
    // followed): it is taken over without being walked to or checked again. Nothing otherwise, and
    // `descriptor` is left open.
    static std::optional<AgentHookDirectory> adopt(int descriptor, int base, const std::string& path);

    // The whole content of the private regular file `name`, at most `maxBytes` bytes; with
    // `checked`, also the status of the very file that was checked and read.
    std::string read(std::string_view name, std::size_t maxBytes, struct stat* checked = nullptr) const;

    // Replaces or creates `name` through a ".write-" temporary and a rename: readers see the old
    // content or the new one, never a part. Nothing is synced to disk.
    void atomicWrite(std::string_view bytes, std::string_view name) const;

    // Unlinks `name`; errors are ignored.
    void remove(std::string_view name) const noexcept;

    // Every entry name but "." and "..", temporaries included; more than `limit` other names is `full`.
    std::vector<std::string> names(std::size_t limit) const;

    // Unlinks the user's ".write-" temporaries among `names` whose age exceeds `olderThan` seconds.
    void removeStaleTemporaries(const std::vector<std::string>& names, double olderThan,
                                Instant now) const noexcept;

    // The private regular file `name`, opened with `flags` (plus no-follow, non-blocking, close-on-exec);
    // with O_CREAT it is made with mode 0600 when missing.
    FileDescriptor openFile(std::string_view name, int flags) const;

    // An exclusive lock on the lock file `name`; `busy` when it is held elsewhere and `nonblocking`.
    AgentHookFileLock lock(std::string_view name, bool nonblocking) const;

    // Like lock(name, true), retried every `retryInterval` seconds until `waitUpTo` seconds have
    // passed on the monotonic clock. At least one attempt is made.
    AgentHookFileLock lock(std::string_view name, double waitUpTo, double retryInterval = 0.005) const;

    static constexpr std::string_view temporaryPrefix = ".write-";

    // True when the file carries no access-control list: POSIX lists only ever grant.
    static bool restrictedACL(int descriptor, bool directory);

private:
    explicit AgentHookDirectory(FileDescriptor descriptor) : m_descriptor(std::move(descriptor)) {}

    static bool component(std::string_view name);
    static void verifyAncestor(int descriptor);
    // Yields the status it checked, so callers need not ask again.
    static struct stat verifyPrivate(int descriptor, bool directory);
    static void requireComponent(std::string_view name);

    FileDescriptor m_descriptor;
};

} // namespace ferrolune
