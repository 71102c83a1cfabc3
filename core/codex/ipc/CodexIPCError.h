#pragma once

#include "hooksupport/TypedError.h"

#include <QHashFunctions>
#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace ferrolune {

// The cases of CodexIPCError, named CodexIPCError::Case.
enum class CodexIPCErrorCase
{
    malformed,
    limit,
    revisionGap,
    unsupported,
};

template <> struct EnumNames<CodexIPCErrorCase>
{
    static constexpr std::array<std::string_view, 4> names{"malformed", "limit", "revisionGap",
                                                           "unsupported"};
};

// Why a frame of the Codex desktop app's IPC stream, or a change it carries, was not taken.
// Its text (what()) is the case name, which the socket client reports.
class CodexIPCError final : public TypedError<CodexIPCErrorCase>
{
public:
    using TypedError::TypedError;
};

inline std::size_t qHash(const CodexIPCError& error, std::size_t seed = 0) noexcept
{
    return qHashMulti(seed, static_cast<int>(error.reason()));
}

} // namespace ferrolune

template <> struct std::hash<ferrolune::CodexIPCError>
{
    std::size_t operator()(const ferrolune::CodexIPCError& error) const noexcept
    {
        return std::hash<int>()(static_cast<int>(error.reason()));
    }
};
