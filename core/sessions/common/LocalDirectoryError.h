#pragma once

#include "hooksupport/TypedError.h"

#include <QHashFunctions>
#include <QString>
#include <array>
#include <exception>

namespace ferrolune {

// The cases of LocalDirectoryError, named LocalDirectoryError::Case.
enum class LocalDirectoryErrorCase
{
    missingData,
    accessDenied,
    unsupportedFormat,
    invalidSessionMetadata,
    unsafePath,
    invalidArchive,
    readFailed,
    unsupportedDatabaseLocation,
};

template <> struct EnumNames<LocalDirectoryErrorCase>
{
    static constexpr std::array<std::string_view, 8> names{
        "missingData", "accessDenied",   "unsupportedFormat", "invalidSessionMetadata",
        "unsafePath",  "invalidArchive", "readFailed",        "unsupportedDatabaseLocation"};
};

// Why reading an agent's local session store failed; the one error of the session readers.
class LocalDirectoryError final : public TypedError<LocalDirectoryErrorCase>
{
public:
    using TypedError::TypedError;

    // The user message in the interface language.
    QString message() const;

    // Any error met while reading, as the case the user is told about.
    static Case classify(const std::exception_ptr& error);
    // A failed POSIX call on a path we refuse to follow: EPERM and EACCES deny access,
    // ELOOP is a link, anything else a failed read.
    static Case fromErrno(int number) noexcept;
    // A POSIX error met elsewhere, as classify sees it: only permission errors are special.
    static Case classifyErrno(int number) noexcept;
};

inline size_t qHash(LocalDirectoryError::Case reason, size_t seed = 0)
{
    return ::qHash(static_cast<int>(reason), seed);
}

} // namespace ferrolune
