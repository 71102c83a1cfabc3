/*
 * Opens one file, checks its type and size, and reads it through the same descriptor, so the
 * checks apply to the very file that is read.
 */
#include "core/codex/BoundedFile.h"

#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace ferrolune {

std::optional<QByteArray> BoundedFile::read(const QString& path, qint64 limit)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the
    // regular-file test can turn it away.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status
    {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > limit)
        return std::nullopt;
    // One byte more than allowed tells a file that grew after fstat.
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    const ssize_t count =
        PosixIO::readFully(file.get(), bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (count < 0 || count > limit)
        return std::nullopt;
    bytes.truncate(count);
    return bytes;
}

} // namespace ferrolune
