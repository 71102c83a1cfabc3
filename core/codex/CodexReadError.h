#pragma once

#include "core/codex/appserver/CodexReadMethod.h"
#include "hooksupport/TypedError.h"

#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace ferrolune {

// The cases of CodexReadError, named CodexReadError::Case.
enum class CodexReadErrorCase
{
    requestTimedOut,
    accountChanged,
    notInstalled,
    connectionProgramUnavailable,
    launchFailed,
    timedOut,
    disconnected,
    invalidResponse,
    responseTooLarge,
    requestFailed,
    invalidArchive,
};

template <> struct EnumNames<CodexReadErrorCase>
{
    static constexpr std::array<std::string_view, 11> names{
        "requestTimedOut",  "accountChanged", "notInstalled",  "connectionProgramUnavailable",
        "launchFailed",     "timedOut",       "disconnected",  "invalidResponse",
        "responseTooLarge", "requestFailed",  "invalidArchive"};
};

// Why a read of Codex data, or the installation probe or the connection cache, gave no result.
// Cancellation is never one of these.
class CodexReadError final : public TypedError<CodexReadErrorCase>
{
public:
    // requestTimedOut carries its method: use requestTimedOut(method) for it.
    using TypedError::TypedError;
    static CodexReadError requestTimedOut(CodexReadMethod method) noexcept
    {
        CodexReadError error(Case::requestTimedOut);
        error.m_method = method;
        return error;
    }

    // The method of a requestTimedOut; nothing for the other cases.
    std::optional<CodexReadMethod> method() const noexcept { return m_method; }

    // The stable code copied into the connection check; a timed-out request shares "timedOut".
    QString diagnosticCode() const;
    // The user message in the interface language, rendered when asked for.
    QString errorDescription() const;

    friend bool operator==(const CodexReadError& left, const CodexReadError& right) noexcept
    {
        return left.reason() == right.reason() && left.m_method == right.m_method;
    }

private:
    std::optional<CodexReadMethod> m_method;
};

} // namespace ferrolune
