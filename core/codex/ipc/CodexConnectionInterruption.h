#pragma once

#include "hooksupport/TypedError.h"

#include <array>
#include <string_view>

namespace ferrolune {

// The cases of CodexConnectionInterruption.
enum class CodexConnectionInterruptionCase
{
    // The owner asked for a reconnect.
    reconnectRequested,
    // Creating or connecting the socket failed.
    unavailable
};

template <> struct EnumNames<CodexConnectionInterruptionCase>
{
    static constexpr std::array<std::string_view, 2> names{"reconnectRequested", "unavailable"};
};

// Why a connection to the Codex desktop socket ended without the app being at fault.
class CodexConnectionInterruption final : public TypedError<CodexConnectionInterruptionCase>
{
public:
    using TypedError::TypedError;
};

} // namespace ferrolune
