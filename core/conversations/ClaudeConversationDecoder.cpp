#include "core/conversations/ClaudeConversationDecoder.h"

#include "core/conversations/ConversationImportRules.h"
#include "core/conversations/ConversationImporter.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;
using Rules = ConversationImportRules;

namespace {

bool isTrue(const Json& object, const char* key)
{
    const Json* value = Rules::member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

const QSet<QString>& claudeTextTypes()
{
    static const QSet<QString> types{u"text"_s};
    return types;
}

// What the decoder reads of a line; made for each decode, as its content filter counts.
JsonKeep claudeLineKeep()
{
    JsonKeep message;
    message.member("role").member("content", Rules::textContentKeep(claudeTextTypes()));
    JsonKeep line;
    for (const char* key : {"type", "customTitle", "teamName", "isMeta", "isSidechain", "uuid", "parentUuid",
                            "sessionId", "cwd", "timestamp"})
        line.member(key);
    line.member("message", std::move(message));
    return line;
}

struct ClaudeNode
{
    QString id;
    std::optional<QString> parent;
    bool hasParentField = false;
    bool isMainConversation = false;
    std::optional<ConversationMessage> message;
};

struct ClaudeState
{
    std::optional<QString> customTitle;
    QSet<QString> usedIDs;
    qsizetype mainCount = 0;
    std::optional<QString> sessionID;
    QString projectName = Rules::fallbackProjectLabel();
    QList<ClaudeNode> nodes;

    void read(const Json& line, const QString& base)
    {
        const QString kind = Rules::stringMember(line, "type").value_or(QString());
        if (const auto title = Rules::stringMember(line, "customTitle"); title && !Rules::isBlank(*title))
            customTitle = title;
        static const QSet<QString> kinds{u"user"_s, u"assistant"_s, u"system"_s, u"attachment"_s,
                                         u"progress"_s};
        if (!kinds.contains(kind))
            return;
        const std::optional<QString> team = Rules::stringMember(line, "teamName");
        const bool isMain = (kind == u"user" || kind == u"assistant") && !isTrue(line, "isMeta") &&
                            !isTrue(line, "isSidechain") && (!team || team->isEmpty());
        const std::optional<QString> uuid = Rules::stringMember(line, "uuid");
        if (!uuid) {
            if (isMain)
                throw ConversationImportError::invalidField(base + u".uuid"_s);
            return;
        }
        Rules::requireText(*uuid, base + u".uuid"_s);
        if (usedIDs.contains(*uuid))
            throw ConversationImportError(ConversationImportError::Case::duplicateMessageID);
        usedIDs.insert(*uuid);
        ClaudeNode node;
        node.id = *uuid;
        node.hasParentField = line.contains("parentUuid");
        node.parent = Rules::optionalString(Rules::member(line, "parentUuid"), base + u".parentUuid"_s);
        if (node.parent)
            Rules::requireText(*node.parent, base + u".parentUuid"_s);
        node.isMainConversation = isMain;
        if (isMain)
            node.message = readMessage(line, kind, *uuid, base);
        nodes.append(std::move(node));
    }

    std::optional<ConversationMessage> readMessage(const Json& line, const QString& kind, const QString& uuid,
                                                   const QString& base)
    {
        if (++mainCount > ConversationImporter::maximumMessages)
            throw ConversationImportError(ConversationImportError::Case::tooManyMessages);
        const std::optional<QString> session = Rules::stringMember(line, "sessionId");
        if (!session || Rules::isBlank(*session))
            throw ConversationImportError::invalidField(base + u".sessionId"_s);
        if (sessionID && *sessionID != *session)
            throw ConversationImportError(ConversationImportError::Case::inconsistentSession);
        sessionID = session;
        if (const auto cwd = Rules::optionalString(Rules::member(line, "cwd"), base + u".cwd"_s))
            projectName = Rules::projectLabel(*cwd);
        const Json* message = Rules::member(line, "message");
        if (!message || !message->is_object())
            throw ConversationImportError::invalidField(base + u".message"_s);
        if (Rules::stringMember(*message, "role") != kind)
            throw ConversationImportError::invalidField(base + u".message.role"_s);
        const QString text = Rules::textContent(Rules::member(*message, "content"), claudeTextTypes(), true,
                                                base + u".message.content"_s);
        const std::optional<QString> time = Rules::stringMember(line, "timestamp");
        if (!time)
            throw ConversationImportError::invalidField(base + u".timestamp"_s);
        const Instant date = Rules::parseDate(*time, base + u".timestamp"_s);
        if (Rules::isBlank(text))
            return std::nullopt;
        const QString sessionIdentifier = Rules::importedSessionID(AgentProvider::claude, *session);
        const auto role =
            kind == u"user" ? ConversationMessage::Role::user : ConversationMessage::Role::assistant;
        return ConversationMessage{Rules::importedMessageID(sessionIdentifier, uuid), role, text, date};
    }

    // The main conversation: the chain from the last main record back to its root.
    QList<ConversationMessage> conversation() const
    {
        QList<ConversationMessage> messages;
        const bool linked = std::any_of(nodes.begin(), nodes.end(), [](const ClaudeNode& node) {
            return node.isMainConversation && node.hasParentField;
        });
        if (!linked) {
            for (const ClaudeNode& node : nodes) {
                if (node.message)
                    messages.append(*node.message);
            }
            return messages;
        }
        QHash<QString, const ClaudeNode*> byID;
        for (const ClaudeNode& node : nodes)
            byID.insert(node.id, &node);
        const auto leaf = std::find_if(nodes.rbegin(), nodes.rend(),
                                       [](const ClaudeNode& node) { return node.isMainConversation; });
        const ClaudeNode* current = &*leaf;
        QSet<QString> visited{current->id};
        while (true) {
            if (current->message)
                messages.append(*current->message);
            if (!current->parent)
                break;
            const ClaudeNode* next = byID.value(*current->parent);
            if (!next || visited.contains(next->id))
                throw ConversationImportError(ConversationImportError::Case::unsupportedConversationChain);
            visited.insert(next->id);
            current = next;
        }
        std::reverse(messages.begin(), messages.end());
        return messages;
    }
};

} // namespace

QList<AgentSession> ClaudeConversationDecoder::decode(QByteArrayView bytes)
{
    ClaudeState state;
    Rules::forEachJSONLine(bytes, claudeLineKeep(), [&state](const Json& line, qint64 number) {
        state.read(line, Rules::linePath(number));
    });
    if (!state.sessionID)
        throw ConversationImportError(ConversationImportError::Case::noConversations);
    QList<ConversationMessage> messages = state.conversation();
    if (messages.isEmpty())
        throw ConversationImportError(ConversationImportError::Case::noConversations);
    return {Rules::logSession(AgentProvider::claude, *state.sessionID, state.customTitle, state.projectName,
                              std::move(messages))};
}

} // namespace ferrolune
