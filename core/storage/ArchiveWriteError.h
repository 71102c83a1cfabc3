#pragma once

#include "hooksupport/TypedError.h"

#include <QHashFunctions>

namespace ferrolune {

// The cases of ArchiveWriteError, named ArchiveWriteError::Case.
enum class ArchiveWriteErrorCase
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

template <> struct EnumNames<ArchiveWriteErrorCase>
{
    static constexpr std::array<std::string_view, 4> names{"unsafePath", "unavailable", "changed", "busy"};
};

// Why the durable writer or the data-directory lease refused. Carries no user
// message: each caller maps it to a message of its own.
class ArchiveWriteError final : public TypedError<ArchiveWriteErrorCase>
{
public:
    using TypedError::TypedError;

    friend size_t qHash(const ArchiveWriteError& error, size_t seed = 0) noexcept
    {
        return ::qHash(static_cast<int>(error.reason()), seed);
    }
};

} // namespace ferrolune
