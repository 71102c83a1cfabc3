#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>

namespace ferrolune {

// The cases of IdleProjectError, named IdleProjectError::Case.
enum class IdleProjectErrorCase
{
    invalidArchive,
    unsupportedVersion,
    archiveTooLarge,
    storageUnavailable,
    changedOnDisk
};

template <> struct EnumNames<IdleProjectErrorCase>
{
    static constexpr std::array<std::string_view, 5> names{
        "invalidArchive", "unsupportedVersion", "archiveTooLarge", "storageUnavailable", "changedOnDisk"};
};

// Why the idle-project decisions could not be read or saved; the file on disk is left as it was.
class IdleProjectError final : public TypedError<IdleProjectErrorCase>
{
public:
    using TypedError::TypedError;

    // The user message in the interface language.
    QString message() const;
};

} // namespace ferrolune
