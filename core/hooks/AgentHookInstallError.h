#pragma once

#include "hooksupport/TypedError.h"

namespace ferrolune {

enum class AgentHookInstallErrorCase
{
    unsafePath,
    untrustedSignature,
    wrongIdentity,
    invalidProfile,
    conflict,
    recoveryRequired,
    busy,
    io,
    oversized,
};

template <> struct EnumNames<AgentHookInstallErrorCase>
{
    static constexpr std::array<std::string_view, 9> names{
        "unsafePath", "untrustedSignature", "wrongIdentity", "invalidProfile",
        "conflict",   "recoveryRequired",   "busy",          "io",
        "oversized",
    };
};

// Why the relay tool was not installed. Carries no user text: the application maps each case to
// one fixed message.
class AgentHookInstallError final : public TypedError<AgentHookInstallErrorCase>
{
public:
    using TypedError::TypedError;
};

} // namespace ferrolune
