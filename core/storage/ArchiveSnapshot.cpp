#include "core/storage/ArchiveSnapshot.h"

#include "core/storage/ArchiveWriteError.h"
#include "core/storage/PrivateArchivePath.h"
#include "core/storage/ScopedDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ferrolune {

namespace {

constexpr qsizetype readChunk = 65536;

ArchiveSnapshot describe(const struct stat& status)
{
    ArchiveSnapshot snapshot;
    snapshot.device = static_cast<std::int32_t>(status.st_dev);
    snapshot.inode = status.st_ino;
    snapshot.seconds = status.st_mtim.tv_sec;
    snapshot.nanos = status.st_mtim.tv_nsec;
    snapshot.changeSeconds = status.st_ctim.tv_sec;
    snapshot.changeNanos = status.st_ctim.tv_nsec;
    return snapshot;
}

} // namespace

std::optional<ArchiveSnapshot> ArchiveSnapshot::read(int directory, const QByteArray& name, qint64 limit)
{
    ScopedDescriptor file(
        ::openat(directory, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw ArchiveWriteError(ArchiveWriteError::Case::unsafePath);
    }
    const auto before = PrivateArchivePath::regular(file.get());
    if (before.st_size > limit)
        throw ArchiveWriteError(ArchiveWriteError::Case::unsafePath);

    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(before.st_size));
    char chunk[readChunk];
    while (bytes.size() <= limit) {
        const auto count = ::read(file.get(), chunk, sizeof chunk);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw ArchiveWriteError(ArchiveWriteError::Case::unavailable);
        }
        bytes.append(chunk, count);
    }

    const auto after = PrivateArchivePath::regular(file.get());
    auto snapshot = describe(before);
    if (bytes.size() != before.st_size || describe(after) != snapshot)
        throw ArchiveWriteError(ArchiveWriteError::Case::changed);
    snapshot.bytes = std::move(bytes);
    return snapshot;
}

} // namespace ferrolune
