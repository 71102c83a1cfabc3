#pragma once

#include "hooksupport/TypedError.h"

#include <cerrno>

namespace ferrolune {

enum class AgentConfigErrorCase
{
    unsafePath,
    invalidConfiguration,
    unsupportedSchema,
    managedConfiguration,
    consentRequired,
    changed,
    busy,
    unavailable,
    recoveryRequired,
    ioFailure,
};

template <> struct EnumNames<AgentConfigErrorCase>
{
    static constexpr std::array<std::string_view, 10> names{
        "unsafePath",
        "invalidConfiguration",
        "unsupportedSchema",
        "managedConfiguration",
        "consentRequired",
        "changed",
        "busy",
        "unavailable",
        "recoveryRequired",
        "ioFailure",
    };
};

// Why an agent configuration operation stopped. Carries no user text: the application maps each
// case to one fixed message.
class AgentConfigError final : public TypedError<AgentConfigErrorCase>
{
public:
    using TypedError::TypedError;
};

// `ioFailure` for an error of the disk itself (full, over quota, read-only, failing), which no
// change of paths or permissions cures; `otherwise` for any other.
inline AgentConfigErrorCase ioFailureOr(int error, AgentConfigErrorCase otherwise)
{
    const bool disk = error == ENOSPC || error == EDQUOT || error == EIO || error == EROFS;
    return disk ? AgentConfigErrorCase::ioFailure : otherwise;
}

// A directory on the way to a configuration file does not exist and may not be made.
class MissingDirectory final : public std::exception
{
public:
    const char* what() const noexcept override { return "absent"; }
};

} // namespace ferrolune
