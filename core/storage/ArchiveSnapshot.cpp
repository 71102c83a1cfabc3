#include "core/storage/ArchiveSnapshot.h"

#include "core/storage/ArchiveWriteError.h"
#include "core/storage/PrivateArchivePath.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ferrolune {

ArchiveSnapshot ArchiveSnapshot::describe(const struct stat& status)
{
    ArchiveSnapshot snapshot;
    snapshot.device = status.st_dev;
    snapshot.inode = status.st_ino;
    snapshot.seconds = status.st_mtim.tv_sec;
    snapshot.nanos = status.st_mtim.tv_nsec;
    snapshot.changeSeconds = status.st_ctim.tv_sec;
    snapshot.changeNanos = status.st_ctim.tv_nsec;
    return snapshot;
}

std::optional<ArchiveSnapshot> ArchiveSnapshot::read(int directory, const QByteArray& name, qint64 limit)
{
    FileDescriptor file(
        ::openat(directory, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw ArchiveWriteError(ArchiveWriteError::Case::unsafePath);
    }
    const auto before = PrivateArchivePath::regular(file.get());
    if (before.st_size > limit)
        throw ArchiveWriteError(ArchiveWriteError::Case::unsafePath);

    // One byte more than the size shows a file that grew while it was read.
    QByteArray bytes(static_cast<qsizetype>(before.st_size) + 1, Qt::Uninitialized);
    const auto count = PosixIO::readFully(file.get(), bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (count < 0)
        throw ArchiveWriteError(ArchiveWriteError::Case::unavailable);
    bytes.truncate(count);

    const auto after = PrivateArchivePath::regular(file.get());
    auto snapshot = describe(before);
    if (bytes.size() != before.st_size || describe(after) != snapshot)
        throw ArchiveWriteError(ArchiveWriteError::Case::changed);
    snapshot.bytes = std::move(bytes);
    return snapshot;
}

} // namespace ferrolune
