#include "core/sessions/common/PosixFile.h"

#include "core/model/ProjectWorkspace.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ferrolune {

void PosixFile::reset()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

QByteArray PosixFile::native(const QString& path)
{
    return QFile::encodeName(path);
}

bool PosixFile::exists(const QString& path)
{
    struct stat status
    {};
    return ::lstat(native(path).constData(), &status) == 0;
}

std::optional<QString> PosixFile::resolved(const QString& path)
{
    std::unique_ptr<char, decltype(&std::free)> result(::realpath(native(path).constData(), nullptr),
                                                       &std::free);
    if (!result)
        return std::nullopt;
    return ProjectWorkspace::standardizedPath(QFile::decodeName(result.get()));
}

bool PosixFile::passesThroughLink(const QString& path)
{
    const QString standardized = ProjectWorkspace::standardizedPath(path);
    const auto real = resolved(standardized);
    return real && *real != standardized;
}

qint64 PosixFile::readAt(int descriptor, char* buffer, qint64 offset, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t count =
            ::pread(descriptor, buffer + done, static_cast<size_t>(size - done), offset + done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        if (count == 0)
            break;
        done += count;
    }
    return done;
}

} // namespace ferrolune
