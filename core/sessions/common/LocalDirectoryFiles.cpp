#include "core/sessions/common/LocalDirectoryFiles.h"

#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/SessionText.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

[[noreturn]] void fail(Case reason)
{
    throw LocalDirectoryError(reason);
}

[[noreturn]] void failWithErrno()
{
    throw std::system_error(errno, std::generic_category());
}

} // namespace

void LocalDirectoryFiles::validate(const QString& path, bool directory)
{
    // A path that cannot be resolved is judged by its own attributes below.
    if (PosixFile::passesThroughLink(path))
        fail(Case::unsafePath);
    const QString standardized = ProjectWorkspace::standardizedPath(path);
    struct stat status
    {};
    if (::lstat(QFile::encodeName(standardized).constData(), &status) != 0)
        fail(LocalDirectoryError::classifyErrno(errno));
    if (directory ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        fail(Case::unsafePath);
}

QStringList LocalDirectoryFiles::children(const QString& directory, int limit, bool& limited)
{
    validate(directory, true);
    const auto stream = PosixFile::openDirectory(directory);
    if (!stream)
        fail(LocalDirectoryError::classifyErrno(errno));
    QStringList names;
    int failure = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (!entry) {
            failure = errno;
            break;
        }
        // Hidden entries (every name beginning with a dot, "." and ".." among them) are not listed.
        if (entry->d_name[0] == '.')
            continue;
        if (names.size() >= limit) {
            limited = true;
            break;
        }
        names.append(QFile::decodeName(entry->d_name));
    }
    if (failure != 0)
        fail(LocalDirectoryError::classifyErrno(failure));
    std::stable_sort(names.begin(), names.end(), [](const QString& left, const QString& right) {
        return left.normalized(QString::NormalizationForm_C) < right.normalized(QString::NormalizationForm_C);
    });
    const QString prefix = directory.endsWith(u'/') ? directory : directory + u'/';
    for (QString& name : names)
        name.prepend(prefix);
    return names;
}

QByteArray LocalDirectoryFiles::readFile(const QString& path, qint64 limit, bool sampleEnds)
{
    validate(path, false);
    const PosixFile file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0)
        fail(LocalDirectoryError::fromErrno(errno));
    struct stat status
    {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        fail(Case::unsafePath);
    if (status.st_size <= limit) {
        QByteArray whole(status.st_size, Qt::Uninitialized);
        whole.truncate(PosixFile::readAt(file.get(), whole.data(), 0, status.st_size));
        return whole;
    }
    if (!sampleEnds)
        fail(Case::unsupportedFormat);
    // One buffer for both ends: the head is cut after its last newline, the tail is read in
    // right behind it and moved down over everything up to its first newline.
    const qint64 half = limit / 2;
    QByteArray sample(2 * half, Qt::Uninitialized);
    char* const start = sample.data();
    const qint64 headRead = PosixFile::readAt(file.get(), start, 0, half);
    const auto* lastNewline = static_cast<const char*>(::memrchr(start, '\n', static_cast<size_t>(headRead)));
    const qint64 headSize = lastNewline ? lastNewline - start + 1 : 0;
    char* const tail = start + headSize;
    const qint64 tailRead = PosixFile::readAt(file.get(), tail, status.st_size - half, half);
    const auto* firstNewline =
        static_cast<const char*>(std::memchr(tail, '\n', static_cast<size_t>(tailRead)));
    const qint64 kept = firstNewline ? tailRead - (firstNewline - tail + 1) : 0;
    if (kept > 0)
        std::memmove(tail, firstNewline + 1, static_cast<size_t>(kept));
    sample.truncate(headSize + kept);
    return sample;
}

QString LocalDirectoryFiles::identifier(const AgentProvider& provider, const QString& file)
{
    const QByteArray digest = QCryptographicHash::hash(ProjectWorkspace::standardizedPath(file).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return u"local-directory:"_s + provider.rawValue() + u':' + QString::fromLatin1(digest.left(16).toHex());
}

std::optional<QString> LocalDirectoryFiles::label(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || SessionText::holdsControlOrFormat(trimmed) ||
        SessionText::characterCount(trimmed) > 500)
        return std::nullopt;
    return trimmed;
}

bool LocalDirectoryFiles::isDirectory(const QString& path)
{
    struct stat status
    {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

Instant LocalDirectoryFiles::updatedAt(const QString& file, Instant now)
{
    validate(file, false);
    struct stat status
    {};
    if (::lstat(QFile::encodeName(file).constData(), &status) != 0)
        failWithErrno();
    const double unixSeconds =
        static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    const Instant modified = instantFromUnix(unixSeconds);
    if (!(unixSeconds > 0) || !(modified <= now + 300))
        fail(Case::invalidSessionMetadata);
    return modified;
}

} // namespace ferrolune
