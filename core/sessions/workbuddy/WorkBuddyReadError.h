#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>

namespace ferrolune {

// The cases of WorkBuddyReadError, named WorkBuddyReadError::Case.
enum class WorkBuddyReadErrorCase
{
    unavailable,
    invalidDatabase,
    invalidMetadata,
    invalidArchive,
};

template <> struct EnumNames<WorkBuddyReadErrorCase>
{
    static constexpr std::array<std::string_view, 4> names{"unavailable", "invalidDatabase",
                                                           "invalidMetadata", "invalidArchive"};
};

// Why reading WorkBuddy's database, or the local agent archive, failed.
class WorkBuddyReadError final : public TypedError<WorkBuddyReadErrorCase>
{
public:
    using TypedError::TypedError;

    // The user message in the interface language.
    QString message() const;
};

} // namespace ferrolune
