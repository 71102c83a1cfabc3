/*
 * Makes a short-lived private copy of a database and its log and checks that the sources held
 * still meanwhile. The constructor secures the root, sweeps abandoned directories, then creates
 * and locks its own; copy() fills it and the destructor empties it. Every source is opened and its
 * status recorded before the first byte is copied, and compared again after the last, so the files
 * in a returned copy belong together. The flock on the directory is what tells other processes a
 * live copy from a leftover.
 */
#include "core/sessions/common/SQLiteCopy.h"

#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/SQLiteFiles.h"
#include "hooksupport/DirectoryStream.h"
#include "hooksupport/Instant.h"
#include "hooksupport/PosixIO.h"
#include "hooksupport/Uuid.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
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
using Files = SQLiteFiles;

constexpr double budgetSeconds = 2.0;
// 256 MiB for database and log together, counting only bytes copied by hand, not reflinks. That is
// at most 4096 full chunks, with the deadline checked before each.
constexpr qint64 byteBudget = 268435456;
constexpr qint64 chunkSize = 65536;

// The open descriptor and the status first seen stay together, so the final check can ask about
// both the opened file and the path.
struct Source
{
    QString path;
    FileDescriptor file;
    struct stat status;
};

void checkDeadline(double deadline)
{
    if (monotonicSeconds() > deadline)
        LocalDirectoryFiles::fail(Case::readFailed);
}

void copyBytes(const Source& source, int target, double deadline, qint64& copiedTotal)
{
    const qint64 size = source.status.st_size;
    // The total is checked before any byte of this file moves: 200 MiB of database and 60 MiB of
    // log fail at the log.
    if (copiedTotal + size > byteBudget)
        LocalDirectoryFiles::fail(Case::readFailed);
    copiedTotal += size;
    std::vector<char> buffer(chunkSize);
    for (qint64 offset = 0; offset < size;) {
        checkDeadline(deadline);
        // A file of 100000 bytes is read as 65536 and then 34464.
        const auto wanted = static_cast<std::size_t>(std::min(size - offset, chunkSize));
        const ssize_t count = PosixIO::readAt(source.file.get(), buffer.data(), wanted, offset);
        if (count < 0)
            Files::failWithErrno();
        // The file ended early: it shrank since it was looked at.
        if (static_cast<std::size_t>(count) < wanted)
            LocalDirectoryFiles::fail(Case::readFailed);
        if (!PosixIO::writeFully(target, std::string_view(buffer.data(), wanted)))
            Files::failWithErrno();
        offset += count;
    }
}

// The copy root must be our own private directory: refuse a link or a foreign one.
void prepareRoot(const QString& copyRoot)
{
    QDir().mkpath(QFileInfo(copyRoot).path());
    if (::mkdir(nativePath(copyRoot).constData(), 0700) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category());
    struct stat status
    {};
    if (::lstat(nativePath(copyRoot).constData(), &status) != 0)
        throw std::system_error(errno, std::generic_category());
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        LocalDirectoryFiles::fail(Case::unsafePath);
    // Group and other bits are taken away: 0755 leaves 055 under the mask and is set to 0700.
    if ((status.st_mode & 077) != 0 && ::chmod(nativePath(copyRoot).constData(), 0700) != 0)
        throw std::system_error(errno, std::generic_category());
}

FileDescriptor openDirectory(const QByteArray& path)
{
    // Close-on-exec matters for the lock: a descriptor inherited by a child program would keep it
    // held.
    return FileDescriptor(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Empties and removes a copy directory; best effort.
void removeDirectory(const QByteArray& directory)
{
    DirectoryStream stream(openDirectory(directory));
    // Listed in full first: unlinking while reading could make the listing skip a name.
    std::vector<std::string> names;
    while (const auto name = stream.next())
        names.emplace_back(*name);
    for (const std::string& name : names)
        ::unlinkat(stream.descriptor(), name.c_str(), 0);
    ::rmdir(directory.constData());
}

} // namespace

SQLiteCopy::SQLiteCopy(const QString& copyRoot)
{
    // The root must be known to be ours before the sweep deletes in it.
    prepareRoot(copyRoot);
    sweep(copyRoot);
    m_directory =
        copyRoot + u'/' + QString::fromLatin1(prefix) + QString::fromStdString(Uuid::random().text());
    if (::mkdir(nativePath(m_directory).constData(), 0700) != 0)
        throw std::system_error(errno, std::generic_category());
    m_lock = openDirectory(nativePath(m_directory));
    if (!m_lock.valid() || ::flock(m_lock.get(), LOCK_EX | LOCK_NB) != 0) {
        // The destructor does not run when the constructor throws, so the directory goes here;
        // errno is kept first because the removal may overwrite it.
        const int error = errno;
        removeDirectory(nativePath(m_directory));
        throw std::system_error(error, std::generic_category());
    }
}

SQLiteCopy::~SQLiteCopy()
{
    // m_lock is released after this body, so the directory stays locked while it is emptied.
    removeDirectory(nativePath(m_directory));
}

QString SQLiteCopy::copy(const QString& database, const std::optional<QString>& wal) const
{
    std::vector<Source> sources;
    for (const QString& path : wal ? QStringList{database, *wal} : QStringList{database}) {
        LocalDirectoryFiles::validate(path, false);
        // O_NONBLOCK keeps a FIFO from blocking the open; the regular-file check then refuses it.
        FileDescriptor file(
            ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!file.valid())
            Files::failWithErrno();
        struct stat status
        {};
        if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
            LocalDirectoryFiles::fail(Case::unsafePath);
        sources.push_back(Source{path, std::move(file), status});
    }
    const QString target = m_directory + u'/' + QFileInfo(database).fileName();
    // SQLite looks for the log under the database's name plus -wal.
    const std::array<QString, 2> targets{target, target + u"-wal"_s};
    const double deadline = monotonicSeconds() + budgetSeconds;
    qint64 copiedTotal = 0;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        checkDeadline(deadline);
        const QByteArray targetPath = nativePath(targets.at(index));
        // With O_EXCL, a second copy of the same file name into this directory fails.
        FileDescriptor copied(
            ::open(targetPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!copied.valid())
            Files::failWithErrno();
        // A reflink shares the blocks copy-on-write; where the file system has none, copy bytes.
        if (::ioctl(copied.get(), FICLONE, sources[index].file.get()) != 0)
            copyBytes(sources[index], copied.get(), deadline, copiedTotal);
        copied.reset();
        if (::chmod(targetPath.constData(), 0600) != 0)
            Files::failWithErrno();
    }
    checkDeadline(deadline);
    for (const Source& source : sources) {
        LocalDirectoryFiles::validate(source.path, false);
        struct stat now
        {};
        struct stat linked
        {};
        // fstat finds a change to the opened file, lstat another file put in its place.
        if (::fstat(source.file.get(), &now) != 0 ||
            ::lstat(nativePath(source.path).constData(), &linked) != 0 ||
            !Files::unchanged(source.status, now) || !Files::unchanged(source.status, linked))
            LocalDirectoryFiles::fail(Case::readFailed);
    }
    return target;
}

void SQLiteCopy::sweep(const QString& copyRoot)
{
    constexpr std::size_t sweepLimit = 32;
    constexpr time_t quietSeconds = 60;
    const QByteArray root = nativePath(copyRoot);
    DirectoryStream stream = DirectoryStream::open(root.constData());
    std::vector<QByteArray> stale;
    while (const auto name = stream.next()) {
        // At most 32 candidates a call, counted before age and lock are looked at; others wait for
        // a later sweep.
        if (name->starts_with(prefix) && stale.size() < sweepLimit)
            stale.push_back(root + '/' + QByteArray(name->data(), static_cast<qsizetype>(name->size())));
    }
    const time_t now = ::time(nullptr);
    for (const QByteArray& directory : stale) {
        const FileDescriptor handle = openDirectory(directory);
        struct stat status
        {};
        // A new directory exists briefly before its lock is taken; the minute of quiet keeps it
        // from being swept in between.
        if (!handle.valid() || ::fstat(handle.get(), &status) != 0 ||
            now - status.st_mtim.tv_sec < quietSeconds)
            continue;
        // A live read holds its directory locked; only an abandoned one can be taken.
        if (::flock(handle.get(), LOCK_EX | LOCK_NB) == 0)
            removeDirectory(directory);
    }
}

} // namespace ferrolune
