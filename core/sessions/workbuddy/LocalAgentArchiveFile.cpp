/*
 * Reads a file up to a byte limit, and replaces one by way of a temporary file. read() answers
 * problems with nothing, while the writing side throws std::system_error through fail(). replace()
 * depends on its order: directories, temporary file, mode, content, sync, rename, then a sync of
 * the directory.
 */
#include "core/sessions/workbuddy/LocalAgentArchiveFile.h"

#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "hooksupport/FileDescriptor.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// Takes the reason from errno, so nothing that may change errno can come between the failing call
// and this one.
[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void writeAll(int descriptor, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(descriptor, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            fail("write");
        written += count;
    }
}

} // namespace

std::optional<QByteArray> LocalAgentArchiveFile::read(const QString& path, qint64 limit)
{
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer. The checks then use fstat
    // on this descriptor, so they concern the very file that is read.
    const FileDescriptor file(
        ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status
    {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > limit)
        return std::nullopt;
    QByteArray bytes;
    char buffer[65536];
    // A file that grows while it is read is still held to the limit.
    while (bytes.size() <= limit) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        // A file of exactly `limit` bytes still succeeds: the loop runs once more and read returns
        // 0. One byte above it ends the loop with nothing.
        if (count == 0)
            return bytes;
        bytes.append(buffer, count);
    }
    return std::nullopt;
}

void LocalAgentArchiveFile::makeDirectories(const QString& directory)
{
    struct stat status
    {};
    if (::lstat(nativePath(directory).constData(), &status) == 0) {
        if (!S_ISDIR(status.st_mode)) {
            errno = ENOTDIR;
            fail("mkdir");
        }
        return;
    }
    const QString parent = QFileInfo(directory).path();
    if (parent != directory)
        makeDirectories(parent);
    // EEXIST is accepted because someone else may have made the directory since the lstat above.
    if (::mkdir(nativePath(directory).constData(), 0700) != 0 && errno != EEXIST)
        fail("mkdir");
}

void LocalAgentArchiveFile::replace(const QString& path, const QByteArray& bytes)
{
    const QString directory = QFileInfo(path).path();
    makeDirectories(directory);
    QByteArray temporary = nativePath(directory + u"/."_s + QFileInfo(path).fileName() + u".XXXXXX"_s);
    // mkostemp writes the chosen name into `temporary`. The file lies in the target's directory,
    // which keeps the rename within one file system.
    const FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        fail("mkostemp");
    try {
        if (::fchmod(file.get(), 0600) != 0)
            fail("fchmod");
        writeAll(file.get(), bytes);
        // The content is synced before the rename, so the final name does not come to stand for
        // data still unwritten.
        if (::fsync(file.get()) != 0)
            fail("fsync");
        if (::rename(temporary.constData(), nativePath(path).constData()) != 0)
            fail("rename");
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    // Syncing the directory makes the rename itself last. A failure here throws although the new
    // file is already in place.
    const FileDescriptor parent(
        ::open(nativePath(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0 || ::fsync(parent.get()) != 0)
        fail("fsync");
}

} // namespace ferrolune
