#include "core/sessions/common/SQLiteCopy.h"

#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/Instant.h"
#include "hooksupport/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

constexpr double budgetSeconds = 2.0;
constexpr qint64 byteBudget = 268435456;
constexpr qint64 chunkSize = 65536;

[[noreturn]] void fail(Case reason)
{
    throw LocalDirectoryError(reason);
}

[[noreturn]] void failByErrno()
{
    fail(LocalDirectoryError::fromErrno(errno));
}

QByteArray native(const QString& path)
{
    return nativePath(path);
}

struct Identity
{
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;

    explicit Identity(const struct stat& status)
        : device(status.st_dev), inode(status.st_ino), size(status.st_size), modified(status.st_mtim),
          changed(status.st_ctim)
    {}

    friend bool operator==(const Identity& left, const Identity& right)
    {
        return left.device == right.device && left.inode == right.inode && left.size == right.size &&
               left.modified.tv_sec == right.modified.tv_sec &&
               left.modified.tv_nsec == right.modified.tv_nsec &&
               left.changed.tv_sec == right.changed.tv_sec && left.changed.tv_nsec == right.changed.tv_nsec;
    }
};

struct Source
{
    QString path;
    FileDescriptor file;
    struct stat status;
};

void checkDeadline(double deadline)
{
    if (monotonicSeconds() > deadline)
        fail(Case::readFailed);
}

void writeAll(int fd, const char* bytes, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failByErrno();
        }
        if (written == 0)
            fail(Case::readFailed);
        bytes += written;
        size -= written;
    }
}

void copyBytes(const Source& source, int target, double deadline, qint64& copiedTotal)
{
    const qint64 size = source.status.st_size;
    if (copiedTotal + size > byteBudget)
        fail(Case::readFailed);
    copiedTotal += size;
    std::vector<char> buffer(chunkSize);
    for (qint64 offset = 0; offset < size;) {
        checkDeadline(deadline);
        const ssize_t count = ::pread(source.file.get(), buffer.data(),
                                      static_cast<size_t>(std::min(size - offset, chunkSize)), offset);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failByErrno();
        }
        if (count == 0)
            fail(Case::readFailed);
        writeAll(target, buffer.data(), count);
        offset += count;
    }
}

// The copy root must be our own private directory: refuse a link or a foreign one.
void prepareRoot(const QString& copyRoot)
{
    QDir().mkpath(QFileInfo(copyRoot).path());
    if (::mkdir(native(copyRoot).constData(), 0700) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category());
    struct stat status
    {};
    if (::lstat(native(copyRoot).constData(), &status) != 0)
        throw std::system_error(errno, std::generic_category());
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        fail(Case::unsafePath);
    if ((status.st_mode & 077) != 0 && ::chmod(native(copyRoot).constData(), 0700) != 0)
        throw std::system_error(errno, std::generic_category());
}

// Empties and removes a copy directory; best effort.
void removeDirectory(const QString& directory)
{
    const FileDescriptor handle(
        ::open(native(directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (handle.get() >= 0) {
        if (DIR* stream = ::fdopendir(::dup(handle.get()))) {
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(stream)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(stream);
            for (const std::string& name : names)
                ::unlinkat(handle.get(), name.c_str(), 0);
        }
    }
    ::rmdir(native(directory).constData());
}

} // namespace

SQLiteCopy::SQLiteCopy(const QString& copyRoot)
{
    prepareRoot(copyRoot);
    sweep(copyRoot);
    m_directory =
        copyRoot + u'/' + QString::fromLatin1(prefix) + QString::fromStdString(Uuid::random().text());
    if (::mkdir(native(m_directory).constData(), 0700) != 0)
        throw std::system_error(errno, std::generic_category());
    m_lock = ::open(native(m_directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        removeDirectory(m_directory);
        if (m_lock >= 0)
            ::close(m_lock);
        throw std::system_error(error, std::generic_category());
    }
}

SQLiteCopy::~SQLiteCopy()
{
    removeDirectory(m_directory);
    ::close(m_lock);
}

QString SQLiteCopy::copy(const QString& database, const std::optional<QString>& wal) const
{
    std::vector<Source> sources;
    for (const QString& path : wal ? QStringList{database, *wal} : QStringList{database}) {
        LocalDirectoryFiles::validate(path, false);
        FileDescriptor file(::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (file.get() < 0)
            failByErrno();
        struct stat status
        {};
        if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
            fail(Case::unsafePath);
        sources.push_back(Source{path, std::move(file), status});
    }
    const QString target = m_directory + u'/' + QFileInfo(database).fileName();
    const std::array<QString, 2> targets{target, target + u"-wal"_s};
    const double deadline = monotonicSeconds() + budgetSeconds;
    qint64 copiedTotal = 0;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        checkDeadline(deadline);
        const QByteArray targetPath = native(targets.at(index));
        FileDescriptor copied(
            ::open(targetPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (copied.get() < 0)
            failByErrno();
        // A reflink shares the blocks copy-on-write; where the file system has none, copy bytes.
        if (::ioctl(copied.get(), FICLONE, sources[index].file.get()) != 0)
            copyBytes(sources[index], copied.get(), deadline, copiedTotal);
        copied.reset();
        if (::chmod(targetPath.constData(), 0600) != 0)
            failByErrno();
    }
    checkDeadline(deadline);
    for (const Source& source : sources) {
        LocalDirectoryFiles::validate(source.path, false);
        struct stat now
        {};
        struct stat linked
        {};
        if (::fstat(source.file.get(), &now) != 0 || ::lstat(native(source.path).constData(), &linked) != 0 ||
            !(Identity(now) == Identity(source.status)) || !(Identity(linked) == Identity(source.status)))
            fail(Case::readFailed);
    }
    return target;
}

void SQLiteCopy::sweep(const QString& copyRoot)
{
    constexpr int sweepLimit = 32;
    constexpr time_t quietSeconds = 60;
    const auto stream = PosixFile::openDirectory(copyRoot);
    if (!stream)
        return;
    QStringList stale;
    while (const dirent* entry = ::readdir(stream.get())) {
        if (std::string_view(entry->d_name).starts_with(prefix) && stale.size() < sweepLimit)
            stale.append(copyRoot + u'/' + pathFromNative(entry->d_name));
    }
    const time_t now = ::time(nullptr);
    for (const QString& directory : stale) {
        const FileDescriptor handle(
            ::open(native(directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status
        {};
        if (handle.get() < 0 || ::fstat(handle.get(), &status) != 0 ||
            now - status.st_mtim.tv_sec < quietSeconds)
            continue;
        // A live read holds its directory locked; only an abandoned one can be taken.
        if (::flock(handle.get(), LOCK_EX | LOCK_NB) == 0)
            removeDirectory(directory);
    }
}

} // namespace ferrolune
