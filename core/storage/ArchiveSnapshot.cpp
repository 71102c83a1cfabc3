#include "core/storage/ArchiveSnapshot.h"

#include "core/storage/ArchiveReadStream.h"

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
    auto stream = ArchiveReadStream::open(directory, name, limit);
    if (!stream)
        return std::nullopt;
    auto snapshot = describe(stream->status());
    snapshot.bytes.reserve(static_cast<qsizetype>(stream->status().st_size));
    for (auto piece = stream->next(); !piece.empty(); piece = stream->next())
        snapshot.bytes.append(piece.data(), static_cast<qsizetype>(piece.size()));
    return snapshot;
}

} // namespace ferrolune
