#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>

namespace ferrolune {

// The cases of ReminderInboxError, named ReminderInboxError::Case.
enum class ReminderInboxErrorCase
{
    invalidArchive,
    unsupportedVersion,
    archiveTooLarge,
    storageUnavailable,
    changedOnDisk,
    occurrenceChanged,
    notDue
};

template <> struct EnumNames<ReminderInboxErrorCase>
{
    static constexpr std::array<std::string_view, 7> names{
        "invalidArchive", "unsupportedVersion", "archiveTooLarge", "storageUnavailable",
        "changedOnDisk",  "occurrenceChanged",  "notDue"};
};

// Why a reminder could not be acknowledged or restored; the file on disk is left as it was.
class ReminderInboxError final : public TypedError<ReminderInboxErrorCase>
{
public:
    using TypedError::TypedError;

    // The user message in the interface language.
    QString message() const;
};

} // namespace ferrolune
