#pragma once

#include "core/json/JsonEnum.h"

#include <QString>
#include <array>
#include <exception>
#include <optional>

namespace ferrolune {

// Why reading an agent's local session store failed; the one error of the session readers.
class LocalDirectoryError : public std::exception
{
public:
    enum class Case
    {
        missingData,
        accessDenied,
        unsupportedFormat,
        invalidSessionMetadata,
        unsafePath,
        invalidArchive,
        readFailed,
        unsupportedDatabaseLocation,
    };

    explicit LocalDirectoryError(Case reason) noexcept : m_reason(reason) {}

    Case reason() const noexcept { return m_reason; }
    // The case name.
    const char* what() const noexcept override;
    // The user message in the interface language.
    QString message() const;

    static std::optional<LocalDirectoryError> fromRawValue(QStringView text);

    // Any error met while reading, as the case the user is told about.
    static Case classify(const std::exception_ptr& error);
    // A failed POSIX call on a path we refuse to follow: EPERM and EACCES deny access,
    // ELOOP is a link, anything else a failed read.
    static Case fromErrno(int number) noexcept;
    // A POSIX error met elsewhere, as classify sees it: only permission errors are special.
    static Case classifyErrno(int number) noexcept;

    friend bool operator==(const LocalDirectoryError& left, const LocalDirectoryError& right) noexcept
    {
        return left.m_reason == right.m_reason;
    }

private:
    Case m_reason;
};

template <> struct EnumNames<LocalDirectoryError::Case>
{
    static constexpr std::array<std::u16string_view, 8> names{
        u"missingData", u"accessDenied",   u"unsupportedFormat", u"invalidSessionMetadata",
        u"unsafePath",  u"invalidArchive", u"readFailed",        u"unsupportedDatabaseLocation"};
};

inline size_t qHash(LocalDirectoryError::Case reason, size_t seed = 0)
{
    return ::qHash(static_cast<int>(reason), seed);
}

} // namespace ferrolune
