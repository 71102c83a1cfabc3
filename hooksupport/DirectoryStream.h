#pragma once

#include "hooksupport/FileDescriptor.h"

#include <dirent.h>
#include <optional>
#include <string_view>

namespace ferrolune {

// The entries of one open directory, closed on every path out of a scope. Names are the raw
// bytes the file system holds, in no particular encoding.
class DirectoryStream final
{
public:
    // A stream that failed to open; valid() tells, errno tells why.
    DirectoryStream() = default;
    // Takes over `directory`, an open directory descriptor; it is closed with the stream.
    explicit DirectoryStream(FileDescriptor directory);
    ~DirectoryStream();
    DirectoryStream(DirectoryStream&& other) noexcept;
    DirectoryStream& operator=(DirectoryStream&& other) noexcept;
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    static DirectoryStream open(const char* path);
    // `name` below the open directory `parent`, never through a link in its place.
    static DirectoryStream openAt(int parent, const char* name);

    bool valid() const { return m_stream != nullptr; }
    // The descriptor the stream reads, for calls relative to the directory; -1 when not valid.
    int descriptor() const;

    // The next name other than "." and "..", valid until the next call; nothing at the end or
    // on a failure, which failed() then tells (errno says why).
    std::optional<std::string_view> next();
    bool failed() const { return m_failed; }
    // Whether the name next() returned last is a directory, a link to one not counted; the
    // file system is asked only where the listing leaves the type out.
    bool isDirectory() const;

private:
    DIR* m_stream = nullptr;
    const dirent* m_entry = nullptr;
    bool m_failed = false;
};

} // namespace ferrolune
