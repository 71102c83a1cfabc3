#pragma once

#include "core/conversations/ConversationImportError.h"

#include <optional>

namespace ferrolune {

// The cases of LocalConversationFileReadError, named LocalConversationFileReadError::Case.
enum class LocalConversationFileReadErrorCase
{
    invalidContent,
    unsupportedFormat,
    notLocalFile,
    notRegularFile,
    missing,
    permissionDenied,
    fileTooLarge,
    changedDuringRead,
    readFailed
};

template <> struct EnumNames<LocalConversationFileReadErrorCase>
{
    static constexpr std::array<std::string_view, 9> names{
        "invalidContent",   "unsupportedFormat", "notLocalFile",      "notRegularFile", "missing",
        "permissionDenied", "fileTooLarge",      "changedDuringRead", "readFailed"};
};

// Why the followed conversation file could not be read; the last snapshot stays.
class LocalConversationFileReadError final : public TypedError<LocalConversationFileReadErrorCase>
{
public:
    explicit LocalConversationFileReadError(Case reason) : TypedError(reason) {}
    explicit LocalConversationFileReadError(ConversationImportError content)
        : TypedError(Case::invalidContent), m_content(std::move(content))
    {}

    // The import error of invalidContent.
    const std::optional<ConversationImportError>& content() const { return m_content; }
    // An errno value turned into its case.
    static LocalConversationFileReadError fromErrno(int error);

    QString message() const;

    friend bool operator==(const LocalConversationFileReadError& left,
                           const LocalConversationFileReadError& right)
    {
        return left.reason() == right.reason() && left.m_content == right.m_content;
    }

private:
    std::optional<ConversationImportError> m_content;
};

} // namespace ferrolune
