#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace ferrolune {

// One file of a verified directory as it was read: its whole content and the
// identity and times that tell whether it was replaced or touched since.
struct ArchiveSnapshot
{
    QByteArray bytes;
    dev_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t seconds = 0;
    std::int64_t nanos = 0;
    std::int64_t changeSeconds = 0;
    std::int64_t changeNanos = 0;

    friend bool operator==(const ArchiveSnapshot&, const ArchiveSnapshot&) = default;

    // Reads `name` relative to the open directory `directory`, never following
    // a link in its place. Nothing when it does not exist. Throws
    // ArchiveWriteError: unsafePath (not a private regular file, over
    // `limit`), unavailable (read failure), changed (resized or replaced while
    // being read).
    static std::optional<ArchiveSnapshot> read(int directory, const QByteArray& name, qint64 limit);

    // The identity and times of `status`, without content.
    static ArchiveSnapshot describe(const struct stat& status);
};

} // namespace ferrolune
