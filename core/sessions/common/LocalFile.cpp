#include "core/sessions/common/LocalFile.h"

#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"
#include "hooksupport/PosixIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

qint64 readInto(int descriptor, char* buffer, qint64 offset, qint64 size)
{
    const ssize_t count = PosixIO::readAt(descriptor, buffer, static_cast<std::size_t>(size), offset);
    if (count < 0)
        throw std::system_error(errno, std::generic_category());
    return count;
}

} // namespace

TestSeam<void(const QByteArray&)> LocalFile::opening;

LocalFile::LocalFile(FileDescriptor descriptor, const struct stat& status)
    : m_descriptor(std::move(descriptor)), m_status(status)
{}

LocalFile LocalFile::openAt(int directory, const QByteArray& name)
{
    if (const auto observe = opening.get())
        observe(name);
    FileDescriptor descriptor(::openat(directory, name.constData(), readFlags));
    if (!descriptor.valid()) {
        const int openError = errno;
        // Judged as validation judges a path: a link or another kind of entry is unsafe.
        struct stat entry
        {};
        if (::fstatat(directory, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            LocalDirectoryFiles::fail(LocalDirectoryError::classifyErrno(errno));
        if (!S_ISREG(entry.st_mode))
            LocalDirectoryFiles::fail(Case::unsafePath);
        LocalDirectoryFiles::fail(LocalDirectoryError::fromErrno(openError));
    }
    struct stat status
    {};
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode))
        LocalDirectoryFiles::fail(Case::unsafePath);
    return LocalFile(std::move(descriptor), status);
}

LocalFile LocalFile::open(const QString& path)
{
    LocalDirectoryFiles::validate(path, false);
    const QByteArray native = nativePath(path);
    if (const auto observe = opening.get())
        observe(native);
    FileDescriptor descriptor(::open(native.constData(), readFlags));
    if (!descriptor.valid())
        LocalDirectoryFiles::fail(LocalDirectoryError::fromErrno(errno));
    struct stat status
    {};
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode))
        LocalDirectoryFiles::fail(Case::unsafePath);
    return LocalFile(std::move(descriptor), status);
}

QByteArray LocalFile::readAt(qint64 offset, qint64 size) const
{
    QByteArray bytes(size, Qt::Uninitialized);
    bytes.truncate(readInto(m_descriptor.get(), bytes.data(), offset, size));
    return bytes;
}

QByteArray LocalFile::read(qint64 limit, bool sampleEnds) const
{
    const qint64 fileSize = m_status.st_size;
    if (fileSize <= limit)
        return readAt(0, fileSize);
    if (!sampleEnds)
        LocalDirectoryFiles::fail(Case::unsupportedFormat);
    // One buffer for both ends: the head is cut after its last newline, the tail is read in
    // right behind it and moved down over everything up to its first newline.
    const qint64 half = limit / 2;
    QByteArray sample(2 * half, Qt::Uninitialized);
    char* const start = sample.data();
    const qint64 headRead = readInto(m_descriptor.get(), start, 0, half);
    const auto* lastNewline = static_cast<const char*>(::memrchr(start, '\n', static_cast<size_t>(headRead)));
    const qint64 headSize = lastNewline ? lastNewline - start + 1 : 0;
    char* const tail = start + headSize;
    const qint64 tailRead = readInto(m_descriptor.get(), tail, fileSize - half, half);
    const auto* firstNewline =
        static_cast<const char*>(std::memchr(tail, '\n', static_cast<size_t>(tailRead)));
    const qint64 kept = firstNewline ? tailRead - (firstNewline - tail + 1) : 0;
    if (kept > 0)
        std::memmove(tail, firstNewline + 1, static_cast<size_t>(kept));
    sample.truncate(headSize + kept);
    return sample;
}

} // namespace ferrolune
