#pragma once

#include "core/conversations/ConversationImportError.h"
#include "core/json/JsonKeep.h"
#include "core/json/JsonText.h"
#include "core/model/AgentProvider.h"
#include "core/model/AgentSession.h"
#include "core/model/ConversationMessage.h"

#include <QByteArrayView>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrolune {

// The rules every conversation format shares: texts, dates, identifiers, titles and JSON Lines.
class ConversationImportRules final
{
public:
    ConversationImportRules() = delete;

    // Fails with invalidField when the text is blank.
    static void requireText(const QString& text, const QString& path);
    static bool isBlank(const QString& text);
    // Fails with identifierTooLong when the text passes the importer's identifier length.
    static void requireIdentifierLength(const QString& text, const QString& path);
    // Absent or null gives nothing; a string gives it; anything else fails with invalidField.
    static std::optional<QString> optionalString(const Json* value, const QString& path);
    // The member, or nothing when the key is absent.
    static const Json* member(const Json& object, const char* key);
    // The member's text when it is a string.
    static std::optional<QString> stringMember(const Json& object, const char* key);
    static QString text(const Json& string);

    // What textContent needs of a content array, made as the array is read: the texts of the
    // allowed parts joined, or where the first part it refuses fails. A content array may hold
    // millions of parts; this holds their text only.
    struct FoldedContent
    {
        std::string text;
        // Where each collected part's text ends in `text`; the next begins one separator later.
        std::vector<std::size_t> partEnds;
        qsizetype collected = 0;
        qsizetype parts = 0;
        // The path of the refused part below the array's: "[2].type".
        std::optional<QString> refusal;
    };
    // Folds each content array it is given for into `into`, and keeps none of its parts.
    static JsonKeep textContentKeep(const QSet<QString>& allowedTypes, std::shared_ptr<FoldedContent> into);
    // The message text of `value`; an array is read from `folded`, which it was folded into.
    static QString textContent(const Json* value, const FoldedContent& folded, bool allowString,
                               const QString& path);
    // The strict date rule; fails with invalidDate at `path`.
    static Instant parseDate(const QString& text, const QString& path);

    static QString escaped(const QString& text);
    static QString importedSessionID(const AgentProvider& provider, const QString& source);
    static QString importedMessageID(const QString& sessionID, const QString& source);

    static QString derivedTitle(const QList<ConversationMessage>& messages, const AgentProvider& provider);
    // The title of a session whose file gives none: "<provider> imported conversation".
    static QString untitled(const AgentProvider& provider);
    static QString projectLabel(const QString& workingDirectory);
    static QString fallbackProjectLabel();
    static QString summaryText(const QList<ConversationMessage>& messages);

    // The one session of a log: the title given or derived, the time of its latest message.
    static AgentSession logSession(const AgentProvider& provider, const QString& sourceSessionID,
                                   const std::optional<QString>& title, const QString& projectName,
                                   QList<ConversationMessage> messages);

    // Hands each non-blank line's object, holding what `keep` asks for, and its one-based number
    // to `handler`.
    static void forEachJSONLine(QByteArrayView bytes, const JsonKeep& keep,
                                const std::function<void(const Json&, qint64)>& handler);
    static QString linePath(qint64 line);
};

} // namespace ferrolune
