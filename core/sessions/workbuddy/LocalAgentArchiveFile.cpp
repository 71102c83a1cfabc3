#include "core/sessions/workbuddy/LocalAgentArchiveFile.h"

#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace ferrolune {

std::optional<QByteArray> LocalAgentArchiveFile::read(const QString& path, qint64 limit)
{
    const FileDescriptor file(
        ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status
    {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > limit)
        return std::nullopt;
    QByteArray bytes;
    char buffer[65536];
    // A file that grows while it is read is still held to the limit.
    while (bytes.size() <= limit) {
        const ssize_t count = PosixIO::readSome(file.get(), buffer, sizeof buffer);
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return bytes;
        bytes.append(buffer, count);
    }
    return std::nullopt;
}

} // namespace ferrolune
