#include "core/installations/AgentVersionMetadata.h"
#include "core/installations/MetadataFailure.h"
#include "core/sessions/common/SessionText.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"
#include "platform/PhysicalAlias.h"

#include <QFile>
#include <QRegularExpression>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

constexpr qsizetype maximumPathBytes = 4095;
constexpr std::size_t chunkBytes = 8192;

// The absolute path checks shared by the file opens: no NUL, at most 4095 bytes, and at least
// one component, none of them "." or "..".
QList<QByteArray> checkedComponents(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (!bytes.startsWith('/') || bytes.contains('\0') || bytes.size() > maximumPathBytes)
        throw MetadataFailure(AgentVersionIssue::unsafePath);
    QList<QByteArray> components = bytes.split('/');
    components.removeAll(QByteArray());
    if (components.isEmpty())
        throw MetadataFailure(AgentVersionIssue::unsafePath);
    for (const QByteArray& component : components) {
        if (component == "." || component == "..")
            throw MetadataFailure(AgentVersionIssue::unsafePath);
    }
    return components;
}

// "/" itself; `failure` replaces the errno mapping where the caller names one.
int openRoot(std::optional<AgentVersionIssue> failure)
{
    const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw MetadataFailure(failure.value_or(MetadataFailure::issueForErrno(errno)));
    return fd;
}

// Walks from `directory` through `components` as directories, never following a link; a
// component that turns out to be a link is unsafePath whatever the open reported (Linux says
// ENOTDIR for a linked directory opened with O_DIRECTORY and O_NOFOLLOW).
int walkDirectories(int directory, const QList<QByteArray>& components)
{
    FileDescriptor current(directory);
    for (const QByteArray& component : components) {
        const int next =
            ::openat(current.get(), component.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (next < 0) {
            const int error = errno;
            struct stat status
            {};
            if (::fstatat(current.get(), component.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode))
                throw MetadataFailure(AgentVersionIssue::unsafePath);
            throw MetadataFailure::fromErrno(error);
        }
        current.reset(next);
    }
    return current.release();
}

bool sameTime(const timespec& left, const timespec& right)
{
    return left.tv_sec == right.tv_sec && left.tv_nsec == right.tv_nsec;
}

} // namespace

AgentVersionIssue MetadataFailure::issueForErrno(int error) noexcept
{
    switch (error) {
    case EPERM:
    case EACCES:
        return AgentVersionIssue::accessDenied;
    case ENOENT:
    case ENOTDIR:
        return AgentVersionIssue::notFound;
    default:
        return AgentVersionIssue::unsafePath;
    }
}

QString AgentVersionMetadata::physicalAlias(const QString& path)
{
    return PhysicalAlias::throughRootLink(path);
}

int AgentVersionMetadata::openDirectory(const QString& path)
{
    QList<QByteArray> components = QFile::encodeName(path).split('/');
    components.removeAll(QByteArray());
    return walkDirectories(openRoot(std::nullopt), components);
}

int AgentVersionMetadata::openRegular(const QString& path, bool permitsHardLinkedExecutable)
{
    QList<QByteArray> components = checkedComponents(path);
    const QByteArray last = components.takeLast();
    FileDescriptor directory(walkDirectories(openRoot(AgentVersionIssue::accessDenied), components));
    const int fd =
        ::openat(directory.get(), last.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw MetadataFailure::fromErrno(errno);
    FileDescriptor file(fd);
    struct stat status
    {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        throw MetadataFailure(AgentVersionIssue::unsafePath);
    const bool executable = (status.st_mode & 0111) != 0;
    const bool linksAccepted =
        status.st_nlink == 1 || (permitsHardLinkedExecutable && status.st_nlink > 0 && executable);
    const bool ownerAccepted = status.st_uid == 0 || status.st_uid == ::geteuid();
    if (!linksAccepted || !ownerAccepted || (status.st_mode & 022) != 0)
        throw MetadataFailure(AgentVersionIssue::unsafePath);
    return file.release();
}

QByteArray AgentVersionMetadata::readMetadata(const QString& path)
{
    FileDescriptor file(openRegular(path, false));
    struct stat first
    {};
    if (::fstat(file.get(), &first) != 0 || first.st_size > maximumFileBytes)
        throw MetadataFailure(AgentVersionIssue::invalidMetadata);
    QByteArray bytes;
    std::array<char, chunkBytes> chunk{};
    for (;;) {
        const ssize_t count = PosixIO::readSome(file.get(), chunk.data(), chunk.size());
        if (count < 0)
            throw MetadataFailure(AgentVersionIssue::accessDenied);
        if (count == 0)
            break;
        if (bytes.size() + count > maximumFileBytes)
            throw MetadataFailure(AgentVersionIssue::invalidMetadata);
        bytes.append(chunk.data(), count);
    }
    struct stat second
    {};
    struct stat third
    {};
    if (::fstat(file.get(), &second) != 0 || ::lstat(QFile::encodeName(path).constData(), &third) != 0)
        throw MetadataFailure(AgentVersionIssue::unsafePath);
    const bool sameFile = third.st_dev == first.st_dev && third.st_ino == first.st_ino;
    const bool unchanged = second.st_size == first.st_size && sameTime(second.st_mtim, first.st_mtim) &&
                           sameTime(second.st_ctim, first.st_ctim);
    if (!sameFile || !unchanged)
        throw MetadataFailure(AgentVersionIssue::unsafePath);
    return bytes;
}

QString AgentVersionMetadata::resolveCommand(const QString& path)
{
    checkedComponents(path);
    const qsizetype slash = path.lastIndexOf(u'/');
    ::close(openDirectory(slash == 0 ? u"/"_s : path.left(slash)));
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(QFile::encodeName(path).constData(), nullptr), &std::free);
    if (!real)
        throw MetadataFailure::fromErrno(errno);
    const QString resolved = QFile::decodeName(real.get());
    FileDescriptor file(openRegular(resolved, true));
    struct stat status
    {};
    if (::fstat(file.get(), &status) != 0)
        throw MetadataFailure(AgentVersionIssue::accessDenied);
    if ((status.st_mode & 0111) == 0)
        throw MetadataFailure(AgentVersionIssue::invalidMetadata);
    return resolved;
}

std::optional<QString> AgentVersionMetadata::safeVersion(const std::optional<QString>& value)
{
    static const QRegularExpression pattern(
        u"\\A[0-9]+(?:\\.[0-9]+){1,3}(?:-[0-9A-Za-z]+(?:[.-][0-9A-Za-z]+)*)?(?:\\+[0-9A-Za-z]+(?:[.-][0-9A-Za-z]+)*)?\\z"_s);
    if (!value || value->toUtf8().size() > 64 || !pattern.match(*value).hasMatch())
        return std::nullopt;
    return value;
}

bool AgentVersionMetadata::safeRelative(const QString& path)
{
    const QString rest = path.startsWith(u"./"_s) ? path.mid(2) : path;
    if (rest.isEmpty() || rest.startsWith(u'/') || rest.toUtf8().size() > 512 ||
        SessionText::holdsControlOrFormat(rest))
        return false;
    const QStringList pieces = rest.split(u'/');
    return std::none_of(pieces.cbegin(), pieces.cend(), [](const QString& piece) {
        return piece.isEmpty() || piece == u"." || piece == u"..";
    });
}

} // namespace ferrolune
