#include "core/conversations/CodexConversationDecoder.h"

#include "core/conversations/ConversationImportRules.h"
#include "core/conversations/ConversationImporter.h"

#include <QSet>

namespace ferrolune {

using namespace Qt::StringLiterals;
using Rules = ConversationImportRules;

namespace {

const QSet<QString>& codexTextTypes()
{
    static const QSet<QString> types{u"input_text"_s, u"output_text"_s};
    return types;
}

struct CodexState
{
    // The text of the line's content array, whatever kind of line it is in.
    std::shared_ptr<Rules::FoldedContent> content = std::make_shared<Rules::FoldedContent>();
    std::optional<QString> sessionID;
    QString projectName = Rules::fallbackProjectLabel();
    qsizetype messageCount = 0;
    QSet<QString> messageIDs;
    QList<ConversationMessage> messages;

    void readHeader(const Json& line, const QString& base)
    {
        const Json* payload = Rules::member(line, "payload");
        if (!payload || !payload->is_object())
            throw ConversationImportError::invalidField(base + u".payload"_s);
        const std::optional<QString> id = Rules::stringMember(*payload, "id");
        if (!id || Rules::isBlank(*id))
            throw ConversationImportError::invalidField(base + u".payload.id"_s);
        Rules::requireIdentifierLength(*id, base + u".payload.id"_s);
        if (sessionID && *sessionID != *id)
            throw ConversationImportError(ConversationImportError::Case::inconsistentSession);
        sessionID = id;
        std::optional<QString> time =
            Rules::optionalString(Rules::member(*payload, "timestamp"), base + u".payload.timestamp"_s);
        if (!time) {
            time = Rules::stringMember(line, "timestamp");
            if (!time)
                throw ConversationImportError::invalidField(base + u".timestamp"_s);
        }
        Rules::parseDate(*time, base + u".timestamp"_s);
        if (const auto cwd = Rules::optionalString(Rules::member(*payload, "cwd"), base + u".payload.cwd"_s))
            projectName = Rules::projectLabel(*cwd);
    }

    void readItem(const Json& line, qint64 number, const QString& base)
    {
        const Json* payload = Rules::member(line, "payload");
        if (!payload || !payload->is_object())
            throw ConversationImportError::invalidField(base + u".payload"_s);
        if (Rules::stringMember(*payload, "type") != u"message"_s)
            return;
        const std::optional<QString> roleText = Rules::stringMember(*payload, "role");
        if (roleText != u"user"_s && roleText != u"assistant"_s)
            return;
        if (!sessionID)
            throw ConversationImportError::invalidField(u"session_meta.id"_s);
        if (++messageCount > ConversationImporter::maximumMessages)
            throw ConversationImportError(ConversationImportError::Case::tooManyMessages);
        const QString text = Rules::textContent(Rules::member(*payload, "content"), *content, false,
                                                base + u".payload.content"_s);
        if (Rules::isBlank(text))
            return;
        const QString session = Rules::importedSessionID(AgentProvider::codex, *sessionID);
        QString messageID;
        if (const auto itemID =
                Rules::optionalString(Rules::member(*payload, "id"), base + u".payload.id"_s)) {
            Rules::requireText(*itemID, base + u".payload.id"_s);
            Rules::requireIdentifierLength(*itemID, base + u".payload.id"_s);
            messageID = Rules::importedMessageID(session, *itemID);
        } else {
            messageID = session + u":message:line:"_s + QString::number(number);
        }
        if (messageIDs.contains(messageID))
            throw ConversationImportError(ConversationImportError::Case::duplicateMessageID);
        messageIDs.insert(messageID);
        const std::optional<QString> time = Rules::stringMember(line, "timestamp");
        if (!time)
            throw ConversationImportError::invalidField(base + u".timestamp"_s);
        const Instant date = Rules::parseDate(*time, base + u".timestamp"_s);
        const auto role =
            *roleText == u"user" ? ConversationMessage::Role::user : ConversationMessage::Role::assistant;
        messages.append(ConversationMessage{messageID, role, text, date});
    }

    // What the decoder reads of a line.
    JsonKeep lineKeep() const
    {
        JsonKeep payload;
        payload.member("id").member("timestamp").member("cwd").member("type").member("role");
        payload.member("content", Rules::textContentKeep(codexTextTypes(), content));
        JsonKeep line;
        line.member("type").member("timestamp").member("payload", std::move(payload));
        return line;
    }
};

} // namespace

QList<AgentSession> CodexConversationDecoder::decode(QByteArrayView bytes)
{
    CodexState state;
    Rules::forEachJSONLine(bytes, state.lineKeep(), [&state](const Json& line, qint64 number) {
        const std::optional<QString> type = Rules::stringMember(line, "type");
        const QString base = Rules::linePath(number);
        if (type == u"session_meta"_s)
            state.readHeader(line, base);
        else if (type == u"response_item"_s)
            state.readItem(line, number, base);
    });
    if (!state.sessionID || state.messages.isEmpty())
        throw ConversationImportError(ConversationImportError::Case::noConversations);

    return {Rules::logSession(AgentProvider::codex, *state.sessionID, std::nullopt, state.projectName,
                              std::move(state.messages))};
}

} // namespace ferrolune
