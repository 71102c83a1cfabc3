#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>

namespace ferrolune {

// The cases of SourceOpenError, named SourceOpenError::Case.
enum class SourceOpenErrorCase
{
    unavailable,
    doubaoWorkUnavailable,
    dshUnavailable,
    dshBrowserUnavailable
};

template <> struct EnumNames<SourceOpenErrorCase>
{
    static constexpr std::array<std::string_view, 4> names{"unavailable", "doubaoWorkUnavailable",
                                                           "dshUnavailable", "dshBrowserUnavailable"};
};

// Why a session's source could not be opened.
class SourceOpenError final : public TypedError<SourceOpenErrorCase>
{
public:
    using TypedError::TypedError;

    // The user message in the interface language.
    QString message() const;
};

} // namespace ferrolune
