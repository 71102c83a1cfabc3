#include "core/storage/ArchiveReadStream.h"

#include "core/storage/ArchiveSnapshot.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"
#include "core/storage/PrivateArchivePath.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace ferrolune {

std::optional<ArchiveReadStream> ArchiveReadStream::open(const QString& path, qint64 limit)
{
    const auto parent = PrivateArchivePath::existingParent(path);
    if (!parent)
        return std::nullopt;
    return open(parent->directory.get(), parent->name, std::min(limit, DurableArchiveWriter::maximumSize));
}

std::optional<ArchiveReadStream> ArchiveReadStream::open(int directory, const QByteArray& name, qint64 limit)
{
    FileDescriptor file(
        ::openat(directory, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw ArchiveWriteError(ArchiveWriteError::Case::unsafePath);
    }
    const auto status = PrivateArchivePath::regular(file.get());
    if (status.st_size > limit)
        throw ArchiveWriteError(ArchiveWriteError::Case::unsafePath);
    return ArchiveReadStream(std::move(file), status);
}

ArchiveReadStream::ArchiveReadStream(FileDescriptor file, const struct stat& status)
    : m_file(std::move(file)), m_status(status), m_buffer(std::make_unique_for_overwrite<char[]>(pieceSize))
{}

std::string_view ArchiveReadStream::next()
{
    if (m_ended)
        return {};
    // One byte more than is left shows a file that grew while it was read.
    const auto wanted = static_cast<std::size_t>(
        std::min<qint64>(static_cast<qint64>(pieceSize), m_status.st_size - m_read + 1));
    const auto count = PosixIO::readFully(m_file.get(), m_buffer.get(), wanted);
    if (count < 0)
        throw ArchiveWriteError(ArchiveWriteError::Case::unavailable);
    m_read += count;
    if (m_read > m_status.st_size)
        throw ArchiveWriteError(ArchiveWriteError::Case::changed);
    if (static_cast<std::size_t>(count) < wanted) {
        if (m_read != m_status.st_size || ArchiveSnapshot::describe(PrivateArchivePath::regular(
                                              m_file.get())) != ArchiveSnapshot::describe(m_status))
            throw ArchiveWriteError(ArchiveWriteError::Case::changed);
        m_ended = true;
    }
    return {m_buffer.get(), static_cast<std::size_t>(count)};
}

void ArchiveReadStream::finish()
{
    while (!next().empty()) {
    }
}

} // namespace ferrolune
