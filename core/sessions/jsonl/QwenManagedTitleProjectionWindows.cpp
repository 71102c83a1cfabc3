// The bounded head and tail windows of a managed-session journal, and its generation.
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/jsonl/QwenManagedTitleProjection.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

// Leaves out the change time, which only sameGeneration compares in addition.
bool sameContent(const struct stat& left, const struct stat& right)
{
    return left.st_dev == right.st_dev && left.st_ino == right.st_ino && left.st_size == right.st_size &&
           left.st_mtim.tv_sec == right.st_mtim.tv_sec && left.st_mtim.tv_nsec == right.st_mtim.tv_nsec;
}

// Near the end of the file fewer bytes may come back; the truncation drops the uninitialized rest
// of the buffer.
QByteArray readWindow(int descriptor, qint64 offset)
{
    QByteArray window(QwenManagedTitleProjection::windowSize, Qt::Uninitialized);
    const ssize_t count =
        PosixIO::readAt(descriptor, window.data(), static_cast<std::size_t>(window.size()), offset);
    if (count < 0)
        throw std::system_error(errno, std::generic_category());
    window.truncate(count);
    return window;
}

} // namespace

// Null unless set. It is called between reading the windows and checking the file again, so a
// change made inside it is seen by that check.
std::atomic<QwenManagedTitleProjection::WindowsReadObserver> QwenManagedTitleProjection::windowsReadObserver{
    nullptr};

QwenManagedTitleProjection::Windows QwenManagedTitleProjection::windows(const QString& file)
{
    LocalDirectoryFiles::validate(file, false);
    const QByteArray path = nativePath(file);
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
    // open from waiting on a FIFO, which S_ISREG then rejects.
    const FileDescriptor handle(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (handle.get() < 0)
        throw LocalDirectoryError(Case::accessDenied);
    Windows result{};
    struct stat& first = result.generation;
    if (::fstat(handle.get(), &first) != 0 || !S_ISREG(first.st_mode) || first.st_size < 1)
        throw LocalDirectoryError(Case::unsupportedFormat);
    result.head = readWindow(handle.get(), 0);
    // A file of exactly windowSize bytes has no tail; with one byte more, the tail starts at
    // offset 1 and overlaps the head.
    if (first.st_size > windowSize)
        result.tail = readWindow(handle.get(), first.st_size - windowSize);
    if (const WindowsReadObserver observer = windowsReadObserver.load())
        observer(file);

    struct stat second
    {};
    struct stat named
    {};
    // fstat shows whether the open file changed, lstat whether the path still names that file and
    // not a replacement. The reader's projectedTitle retries once on this error.
    if (::fstat(handle.get(), &second) != 0 || ::lstat(path.constData(), &named) != 0 ||
        !sameContent(first, second) || named.st_dev != first.st_dev || named.st_ino != first.st_ino ||
        !S_ISREG(named.st_mode))
        throw LocalDirectoryError(Case::unsupportedFormat);
    return result;
}

// Text after the last newline is left out as unfinished. "a\nb\nc" gives a and b, and with
// dropFirst only b, since a tail window may begin in the middle of a row.
QList<QByteArray> QwenManagedTitleProjection::completeRows(const QByteArray& buffer, bool dropFirst)
{
    qsizetype start = 0;
    if (dropFirst) {
        const qsizetype first = buffer.indexOf('\n');
        if (first < 0)
            return {};
        start = first + 1;
    }
    const qsizetype last = buffer.lastIndexOf('\n');
    if (last < start)
        return {};
    QList<QByteArray> rows;
    // from never passes the last newline, so indexOf always finds an end.
    for (qsizetype from = start; from <= last;) {
        const qsizetype end = buffer.indexOf('\n', from);
        rows.append(buffer.mid(from, end - from));
        from = end + 1;
    }
    return rows;
}

// The change time also reveals a write after which the modification time was set back.
bool QwenManagedTitleProjection::sameGeneration(const QString& file, const struct stat& generation)
{
    struct stat current
    {};
    return ::lstat(nativePath(file).constData(), &current) == 0 && S_ISREG(current.st_mode) &&
           sameContent(current, generation) && current.st_ctim.tv_sec == generation.st_ctim.tv_sec &&
           current.st_ctim.tv_nsec == generation.st_ctim.tv_nsec;
}

} // namespace ferrolune
