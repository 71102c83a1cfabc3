#pragma once

#include <QByteArray>
#include <QString>
#include <dirent.h>
#include <memory>
#include <optional>
#include <utility>

namespace ferrolune {

// The few POSIX file operations the session readers share.
class PosixFile
{
public:
    explicit PosixFile(int descriptor = -1) : m_descriptor(descriptor) {}
    ~PosixFile() { reset(); }
    PosixFile(PosixFile&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    PosixFile& operator=(PosixFile&&) = delete;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    int get() const { return m_descriptor; }
    void reset();

    struct DirectoryCloser
    {
        void operator()(DIR* stream) const { ::closedir(stream); }
    };
    using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;
    // Null when the directory cannot be opened (errno tells why).
    static DirectoryStream openDirectory(const QString& path)
    {
        return DirectoryStream(::opendir(native(path).constData()));
    }

    static QByteArray native(const QString& path);
    // Something is there, a dangling link included.
    static bool exists(const QString& path);
    // The path with every link resolved, when it can be resolved.
    static std::optional<QString> resolved(const QString& path);
    // True when the standardized path would differ once its links are resolved.
    static bool passesThroughLink(const QString& path);
    // Reads up to `size` bytes at `offset`; fewer only at the end of the file. Throws
    // std::system_error with the platform's error.
    static qint64 readAt(int descriptor, char* buffer, qint64 offset, qint64 size);

private:
    int m_descriptor;
};

} // namespace ferrolune
