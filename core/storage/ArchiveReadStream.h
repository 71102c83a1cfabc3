#pragma once

#include "hooksupport/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace ferrolune {

// A file of a verified directory read in pieces, so that a large one is never held whole, with the
// checks of a whole read: never a link in its place, a private regular file of at most its limit,
// and not resized, replaced or touched until its end was read.
class ArchiveReadStream final
{
public:
    static constexpr std::size_t pieceSize = 65'536;

    // Opens a data-directory file with DurableArchiveWriter::read()'s checks (no link in its place
    // or on the way, at most `limit` and never more than the writer's largest size). Nothing when
    // it or its directory does not exist. Throws ArchiveWriteError as read() does.
    static std::optional<ArchiveReadStream> open(const QString& path, qint64 limit);
    // Opens `name` relative to the open directory `directory`. Nothing when it does not exist.
    // Throws ArchiveWriteError: unsafePath (not a private regular file, over `limit`).
    static std::optional<ArchiveReadStream> open(int directory, const QByteArray& name, qint64 limit);

    // The next piece, at most pieceSize bytes, valid until the next call; empty once the whole
    // file was read and found unchanged. Throws ArchiveWriteError: unavailable (read failure),
    // changed (resized, replaced or touched while being read).
    std::string_view next();
    // Reads what is left, for the checks at the end.
    void finish();

    // The file's status when it was opened.
    const struct stat& status() const { return m_status; }

private:
    ArchiveReadStream(FileDescriptor file, const struct stat& status);

    FileDescriptor m_file;
    struct stat m_status;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_read = 0;
    bool m_ended = false;
};

} // namespace ferrolune
