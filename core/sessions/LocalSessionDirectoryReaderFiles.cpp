// The file-safety helpers every directory reader shares.
#include "core/sessions/LocalDirectoryError.h"
#include "core/sessions/LocalSessionDirectoryReader.h"

#include "core/model/ProjectWorkspace.h"
#include "core/sessions/PosixFile.h"
#include "core/sessions/SessionText.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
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

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
QByteArray readAt(int fd, qint64 offset, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = ::pread(fd, bytes.data() + done, static_cast<size_t>(size - done), offset + done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno();
        }
        if (count == 0)
            break;
        done += count;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

void LocalSessionDirectoryReader::validate(const QString& path, bool directory)
{
    // A path that cannot be resolved is judged by its own attributes below.
    if (PosixFile::passesThroughLink(path))
        fail(Case::unsafePath);
    const QString standardized = ProjectWorkspace::standardizedPath(path);
    struct stat status {};
    if (::lstat(QFile::encodeName(standardized).constData(), &status) != 0)
        fail(LocalDirectoryError::classifyErrno(errno));
    if (directory ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        fail(Case::unsafePath);
}

QStringList LocalSessionDirectoryReader::children(const QString& directory, int limit, bool& limited)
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

QByteArray LocalSessionDirectoryReader::readFile(const QString& path, qint64 limit, bool sampleEnds)
{
    validate(path, false);
    const PosixFile file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0)
        fail(LocalDirectoryError::fromErrno(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        fail(Case::unsafePath);
    if (status.st_size <= limit)
        return readAt(file.get(), 0, limit);
    if (!sampleEnds)
        fail(Case::unsupportedFormat);
    const qint64 half = limit / 2;
    QByteArray head = readAt(file.get(), 0, half);
    const qsizetype lastNewline = head.lastIndexOf('\n');
    head.truncate(lastNewline < 0 ? 0 : lastNewline + 1);
    const QByteArray tail = readAt(file.get(), status.st_size - half, half);
    const qsizetype firstNewline = tail.indexOf('\n');
    if (firstNewline >= 0)
        head.append(tail.constData() + firstNewline + 1, tail.size() - firstNewline - 1);
    return head;
}

QString LocalSessionDirectoryReader::identifier(const AgentProvider& provider, const QString& file)
{
    const QByteArray digest = QCryptographicHash::hash(ProjectWorkspace::standardizedPath(file).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return u"local-directory:"_s + provider.rawValue() + u':' + QString::fromLatin1(digest.left(16).toHex());
}

std::optional<QString> LocalSessionDirectoryReader::label(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || SessionText::holdsControlOrFormat(trimmed) || SessionText::characterCount(trimmed) > 500)
        return std::nullopt;
    return trimmed;
}

bool LocalSessionDirectoryReader::isDirectory(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

Instant LocalSessionDirectoryReader::updatedAt(const QString& file, Instant now)
{
    validate(file, false);
    struct stat status {};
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
