#pragma once

#include <QHashFunctions>
#include <QString>
#include <exception>

namespace ferrolune {

// Why a saved local-tool file (quick commands, terminal workspaces,
// notification preferences and ledger) or one of its runs failed.
class LuneLocalToolError final : public std::exception
{
public:
    enum class Case
    {
        invalid,
        changed,
        unavailable,
        badDirectory,
        launchFailed
    };

    explicit LuneLocalToolError(Case reason) noexcept : m_reason(reason) {}

    Case reason() const noexcept { return m_reason; }
    // The user's message in the current interface language.
    QString message() const;
    const char* what() const noexcept override;

    friend bool operator==(const LuneLocalToolError& a, const LuneLocalToolError& b)
    {
        return a.m_reason == b.m_reason;
    }
    friend size_t qHash(const LuneLocalToolError& error, size_t seed = 0) noexcept
    {
        return ::qHash(static_cast<int>(error.m_reason), seed);
    }

private:
    Case m_reason;
};

} // namespace ferrolune
