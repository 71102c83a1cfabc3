#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>
#include <string_view>

namespace ferrolune {

// The cases of LocalServerError, named LocalServerError::Case.
enum class LocalServerErrorCase
{
    scanUnavailable,
    staleIdentity,
    stopDenied,
    stopFailed,
};

template <> struct EnumNames<LocalServerErrorCase>
{
    static constexpr std::array<std::string_view, 4> names{"scanUnavailable", "staleIdentity", "stopDenied",
                                                           "stopFailed"};
};

// Why a scan of the local listeners or a stop of one of them did not succeed.
class LocalServerError final : public TypedError<LocalServerErrorCase>
{
public:
    using TypedError::TypedError;

    // The user text in the current interface language.
    QString errorDescription() const;
};

} // namespace ferrolune
