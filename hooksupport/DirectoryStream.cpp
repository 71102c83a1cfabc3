/*
 * Walks a directory through a DIR handle that has one owner at a time. Opening yields a stream
 * that may be invalid, next() steps through it, and isDirectory() judges the entry next() stored
 * last.
 */
#include "hooksupport/DirectoryStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace ferrolune {

DirectoryStream::DirectoryStream(FileDescriptor directory)
{
    // Makes no call of its own here, so the errno of a failed openat() remains for the caller.
    if (!directory.valid())
        return;
    m_stream = ::fdopendir(directory.get());
    // The stream owns the descriptor only once fdopendir succeeded.
    if (m_stream != nullptr) {
        directory.release();
        return;
    }
    // Closing the descriptor may change errno, so the reason fdopendir() gave is saved around it.
    const int error = errno;
    directory.reset();
    errno = error;
}

DirectoryStream::~DirectoryStream()
{
    if (m_stream != nullptr)
        ::closedir(m_stream);
}

DirectoryStream::DirectoryStream(DirectoryStream&& other) noexcept
    : m_stream(std::exchange(other.m_stream, nullptr)), m_entry(std::exchange(other.m_entry, nullptr)),
      m_failed(other.m_failed)
{}

DirectoryStream& DirectoryStream::operator=(DirectoryStream&& other) noexcept
{
    // Without this test, a self-move would close the stream and then keep the closed pointer.
    if (this != &other) {
        if (m_stream != nullptr)
            ::closedir(m_stream);
        m_stream = std::exchange(other.m_stream, nullptr);
        m_entry = std::exchange(other.m_entry, nullptr);
        m_failed = other.m_failed;
    }
    return *this;
}

DirectoryStream DirectoryStream::open(const char* path)
{
    DirectoryStream stream;
    stream.m_stream = ::opendir(path);
    return stream;
}

DirectoryStream DirectoryStream::openAt(int parent, const char* name)
{
    return DirectoryStream(
        FileDescriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
}

int DirectoryStream::descriptor() const
{
    return m_stream != nullptr ? ::dirfd(m_stream) : -1;
}

std::optional<std::string_view> DirectoryStream::next()
{
    if (m_stream == nullptr)
        return std::nullopt;
    for (;;) {
        // readdir signals a failure only through errno.
        errno = 0;
        m_entry = ::readdir(m_stream);
        // A null entry means the end when errno is still 0, and a failure otherwise.
        if (m_entry == nullptr) {
            m_failed = errno != 0;
            return std::nullopt;
        }
        const std::string_view name(m_entry->d_name);
        if (name != "." && name != "..")
            return name;
    }
}

bool DirectoryStream::isDirectory() const
{
    if (m_entry == nullptr)
        return false;
    // A link is listed as DT_LNK and so fails here, matching the fallback, which does not follow
    // links either.
    if (m_entry->d_type != DT_UNKNOWN)
        return m_entry->d_type == DT_DIR;
    struct stat status
    {};
    return ::fstatat(::dirfd(m_stream), m_entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

} // namespace ferrolune
