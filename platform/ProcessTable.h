#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ferrolune {

// Facts about running processes, read from /proc. Every read of one process may find it gone,
// which gives nothing.
class ProcessTable final
{
public:
    ProcessTable() = delete;

    // Fields of /proc/<pid>/stat.
    struct Stat
    {
        pid_t parent = 0;
        // User plus system time.
        std::uint64_t cpuNanoseconds = 0;
        // Start after boot, in clock ticks; stable for the life of the process.
        std::uint64_t startTicks = 0;

        double startedAfterBoot() const;
        // The start after boot as whole seconds and the microseconds beyond them.
        std::uint64_t startSeconds() const;
        std::uint64_t startMicroseconds() const;
    };

    struct UserIDs
    {
        uid_t real = 0;
        uid_t effective = 0;
    };

    // Every process id listed in /proc.
    static std::vector<pid_t> processIDs();
    // The executable, as the kernel resolved it (links resolved).
    static std::optional<QString> executable(pid_t pid);
    static std::optional<Stat> stat(pid_t pid);
    static std::optional<UserIDs> userIDs(pid_t pid);
    // The owner of /proc/<pid>: the effective user, or root for a process that cannot be dumped.
    static std::optional<uid_t> owner(pid_t pid);
    static std::optional<std::uint64_t> residentBytes(pid_t pid);
    // Unix seconds at which the machine booted.
    static std::optional<double> bootTime();
    // The mount namespace as the kernel names it ("mnt:[4026531841]").
    static std::optional<std::string> mountNamespace(pid_t pid);
    // Whether `name` exists in the process's own root directory; nothing when that cannot be
    // looked at.
    static std::optional<bool> rootHasEntry(pid_t pid, const std::string& name);
    // The control-group lines of /proc/<pid>/cgroup ("0::/user.slice/…").
    static std::optional<std::string> controlGroups(pid_t pid);
    // Whether one of the process's open descriptors, in any of its threads' tables, is a pipe
    // with one of these inodes.
    static bool holdsPipe(pid_t pid, const std::vector<std::uint64_t>& inodes);
};

} // namespace ferrolune
