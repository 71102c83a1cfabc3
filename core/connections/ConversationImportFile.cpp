#include "core/connections/ConversationImportFile.h"

#include "core/sessions/common/NativePath.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace ferrolune {

std::variant<QByteArray, ConversationImportFile::Failure> ConversationImportFile::read(const QString& path)
{
    // Non-blocking: a FIFO must not hold the read before fstat tells what it is.
    const FileDescriptor file(::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status
    {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0)
        return Failure::unreadable;
    if (!S_ISREG(status.st_mode))
        return Failure::notAFile;
    if (status.st_size > limit)
        return Failure::tooLarge;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(status.st_size));
    char buffer[65536];
    // One byte past the limit tells a file that grew since fstat.
    while (bytes.size() <= limit) {
        const auto wanted = std::min<qint64>(sizeof buffer, limit + 1 - bytes.size());
        const ssize_t count = PosixIO::readSome(file.get(), buffer, static_cast<std::size_t>(wanted));
        if (count < 0)
            return Failure::unreadable;
        if (count == 0)
            return bytes;
        bytes.append(buffer, count);
    }
    return Failure::tooLarge;
}

} // namespace ferrolune
