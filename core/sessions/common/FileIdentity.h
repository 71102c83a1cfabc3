#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace ferrolune {

// What proves a file unchanged between two reads: the same file (device and inode) with the
// same size and the same modification and status-change times. A rewrite that restores size
// and mtime still moves the ctime, which no user call can set back.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;

    static FileIdentity of(const struct stat& status)
    {
        constexpr std::int64_t perSecond = 1'000'000'000;
        return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                static_cast<std::int64_t>(status.st_size),
                static_cast<std::int64_t>(status.st_mtim.tv_sec) * perSecond + status.st_mtim.tv_nsec,
                static_cast<std::int64_t>(status.st_ctim.tv_sec) * perSecond + status.st_ctim.tv_nsec};
    }

    bool operator==(const FileIdentity&) const = default;
};

} // namespace ferrolune
