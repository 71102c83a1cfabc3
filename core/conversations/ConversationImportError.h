#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>
#include <optional>

namespace ferrolune {

// The cases of ConversationImportError, named ConversationImportError::Case.
enum class ConversationImportErrorCase
{
    invalidJSON,
    invalidField,
    invalidDate,
    fileTooLarge,
    unsupportedSchemaVersion,
    tooManySessions,
    tooManyMessages,
    duplicateSessionID,
    duplicateMessageID,
    inconsistentSession,
    unsupportedConversationChain,
    noConversations,
    identifierTooLong
};

template <> struct EnumNames<ConversationImportErrorCase>
{
    static constexpr std::array<std::string_view, 13> names{"invalidJSON",
                                                            "invalidField",
                                                            "invalidDate",
                                                            "fileTooLarge",
                                                            "unsupportedSchemaVersion",
                                                            "tooManySessions",
                                                            "tooManyMessages",
                                                            "duplicateSessionID",
                                                            "duplicateMessageID",
                                                            "inconsistentSession",
                                                            "unsupportedConversationChain",
                                                            "noConversations",
                                                            "identifierTooLong"};
};

// Why a conversation file was refused whole; names the field, line or limit at fault.
class ConversationImportError final : public TypedError<ConversationImportErrorCase>
{
public:
    explicit ConversationImportError(Case reason) : TypedError(reason) {}

    static ConversationImportError invalidJSON(std::optional<qint64> line = std::nullopt);
    static ConversationImportError invalidField(QString path);
    static ConversationImportError invalidDate(QString path);
    static ConversationImportError identifierTooLong(QString path);

    const std::optional<qint64>& line() const { return m_line; }
    // The field path of invalidField, invalidDate and identifierTooLong.
    const QString& path() const { return m_path; }

    // The user message in the interface language current now.
    QString message() const;

    friend bool operator==(const ConversationImportError& left, const ConversationImportError& right)
    {
        return left.reason() == right.reason() && left.m_line == right.m_line && left.m_path == right.m_path;
    }

private:
    std::optional<qint64> m_line;
    QString m_path;
};

} // namespace ferrolune
