#pragma once

#include "hooksupport/TypedError.h"

#include <QHashFunctions>
#include <QString>

namespace ferrolune {

// The cases of LuneLocalToolError, named LuneLocalToolError::Case.
enum class LuneLocalToolErrorCase
{
    invalid,
    changed,
    unavailable,
    badDirectory,
    launchFailed
};

template <> struct EnumNames<LuneLocalToolErrorCase>
{
    static constexpr std::array<std::string_view, 5> names{"invalid", "changed", "unavailable",
                                                           "badDirectory", "launchFailed"};
};

// Why a saved local-tool file (quick commands, terminal workspaces,
// notification preferences and ledger) or one of its runs failed.
class LuneLocalToolError final : public TypedError<LuneLocalToolErrorCase>
{
public:
    using TypedError::TypedError;

    // The user's message in the current interface language.
    QString message() const;

    friend size_t qHash(const LuneLocalToolError& error, size_t seed = 0) noexcept
    {
        return ::qHash(static_cast<int>(error.reason()), seed);
    }
};

} // namespace ferrolune
