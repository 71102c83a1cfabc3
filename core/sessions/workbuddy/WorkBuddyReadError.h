#pragma once

#include <QString>
#include <exception>

namespace ferrolune {

// Why reading WorkBuddy's database, or the local agent archive, failed.
class WorkBuddyReadError : public std::exception
{
public:
    enum class Case
    {
        unavailable,
        invalidDatabase,
        invalidMetadata,
        invalidArchive,
    };

    explicit WorkBuddyReadError(Case reason) noexcept : m_reason(reason) {}

    Case reason() const noexcept { return m_reason; }
    // The case name.
    const char* what() const noexcept override;
    // The user message in the interface language.
    QString message() const;

    friend bool operator==(const WorkBuddyReadError& left, const WorkBuddyReadError& right) noexcept
    {
        return left.m_reason == right.m_reason;
    }

private:
    Case m_reason;
};

} // namespace ferrolune
