#pragma once

#include <QHashFunctions>
#include <exception>

namespace ferrolune {

// Why the durable writer or the data-directory lease refused. Carries no user
// message: each caller maps it to a message of its own.
class ArchiveWriteError final : public std::exception
{
public:
    enum class Case
    {
        // A path, directory or file failed a safety check, or a size limit was exceeded.
        unsafePath,
        // A file operation (open, read, write, sync, rename) failed.
        unavailable,
        // The file or its backup is not what the caller or an earlier step saw.
        changed,
        // Another process holds the data-directory lease.
        busy,
    };

    explicit ArchiveWriteError(Case reason) noexcept : m_reason(reason) {}

    Case reason() const noexcept { return m_reason; }
    const char* what() const noexcept override;

    friend bool operator==(const ArchiveWriteError& a, const ArchiveWriteError& b)
    {
        return a.m_reason == b.m_reason;
    }
    friend size_t qHash(const ArchiveWriteError& error, size_t seed = 0) noexcept
    {
        return ::qHash(static_cast<int>(error.m_reason), seed);
    }

private:
    Case m_reason;
};

} // namespace ferrolune
