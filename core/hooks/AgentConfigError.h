#pragma once

#include "hooksupport/TypedError.h"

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
};

template <> struct EnumNames<AgentConfigErrorCase>
{
    static constexpr std::array<std::string_view, 9> names{
        "unsafePath",
        "invalidConfiguration",
        "unsupportedSchema",
        "managedConfiguration",
        "consentRequired",
        "changed",
        "busy",
        "unavailable",
        "recoveryRequired",
    };
};

// Why an agent configuration operation stopped. Carries no user text: the application maps each
// case to one fixed message.
class AgentConfigError final : public TypedError<AgentConfigErrorCase>
{
public:
    using TypedError::TypedError;
};

// A directory on the way to a configuration file does not exist and may not be made.
class MissingDirectory final : public std::exception
{
public:
    const char* what() const noexcept override { return "absent"; }
};

} // namespace ferrolune
