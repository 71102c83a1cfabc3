#include "hooksupport/DirectoryStream.h"

#include <cerrno>
#include <fcntl.h>
#include <utility>

namespace ferrolune {

DirectoryStream::DirectoryStream(FileDescriptor directory)
{
    if (!directory.valid())
        return;
    m_stream = ::fdopendir(directory.get());
    // The stream owns the descriptor only once fdopendir succeeded.
    if (m_stream != nullptr) {
        directory.release();
        return;
    }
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
    : m_stream(std::exchange(other.m_stream, nullptr)), m_failed(other.m_failed)
{}

DirectoryStream& DirectoryStream::operator=(DirectoryStream&& other) noexcept
{
    if (this != &other) {
        if (m_stream != nullptr)
            ::closedir(m_stream);
        m_stream = std::exchange(other.m_stream, nullptr);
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
        const dirent* entry = ::readdir(m_stream);
        if (entry == nullptr) {
            m_failed = errno != 0;
            return std::nullopt;
        }
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            return name;
    }
}

} // namespace ferrolune
