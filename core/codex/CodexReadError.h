#pragma once

#include "core/codex/CodexReadMethod.h"

#include <QString>
#include <array>
#include <exception>
#include <optional>
#include <string_view>

namespace ferrolune {

// Why a read of Codex data, or the installation probe or the connection cache, gave no result.
// Cancellation is never one of these.
class CodexReadError final : public std::exception
{
public:
    enum class Case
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

    // requestTimedOut carries its method: use requestTimedOut(method) for it.
    explicit CodexReadError(Case reason) noexcept : m_reason(reason) {}
    static CodexReadError requestTimedOut(CodexReadMethod method) noexcept
    {
        CodexReadError error(Case::requestTimedOut);
        error.m_method = method;
        return error;
    }

    // The case names, in the order of the cases.
    static constexpr std::array<std::string_view, 11> caseNames{
        "requestTimedOut",  "accountChanged", "notInstalled",  "connectionProgramUnavailable",
        "launchFailed",     "timedOut",       "disconnected",  "invalidResponse",
        "responseTooLarge", "requestFailed",  "invalidArchive"};

    Case reason() const noexcept { return m_reason; }
    // The method of a requestTimedOut; nothing for the other cases.
    std::optional<CodexReadMethod> method() const noexcept { return m_method; }

    // The case name.
    const char* what() const noexcept override;
    // The stable code copied into the connection check; a timed-out request shares "timedOut".
    QString diagnosticCode() const;
    // The user message in the interface language, rendered when asked for.
    QString errorDescription() const;

    friend bool operator==(const CodexReadError& left, const CodexReadError& right) noexcept
    {
        return left.m_reason == right.m_reason && left.m_method == right.m_method;
    }

private:
    Case m_reason;
    std::optional<CodexReadMethod> m_method;
};

} // namespace ferrolune
