#include "core/conversations/ClaudeConversationDecoder.h"

#include "core/conversations/ConversationImportRules.h"
#include "core/conversations/ConversationImporter.h"
#include "core/json/Utf8Text.h"
#include "core/sessions/common/SessionLogTitle.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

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

// Holds record identifiers in blocks, so that the view of one stays valid as more come: a log
// may hold hundreds of thousands of side records, each of which takes part in the chain.
class IdentifierArena
{
public:
    QByteArrayView store(std::string_view text)
    {
        if (m_blocks.empty() || m_capacity - m_used < text.size()) {
            m_capacity = std::max(blockBytes, text.size());
            m_blocks.push_back(std::make_unique<char[]>(m_capacity));
            m_used = 0;
        }
        char* at = m_blocks.back().get() + m_used;
        std::copy(text.begin(), text.end(), at);
        m_used += text.size();
        return {at, static_cast<qsizetype>(text.size())};
    }

private:
    static constexpr std::size_t blockBytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
};

struct ClaudeNode
{
    QByteArrayView id;
    // The record's parentUuid when it is a string.
    QByteArrayView parent;
    // The position of its message among the messages, or -1.
    qint32 message = -1;
    bool hasParent = false;
    bool hasParentField = false;
    bool isMainConversation = false;
};

std::optional<std::string_view> utf8Member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return std::string_view(found->get_ref<const std::string&>());
}

void requireText(std::string_view text, const QString& path)
{
    Rules::requireText(decodeUtf8(text), path);
}

void requireIdentifier(std::string_view text, const QString& path)
{
    requireText(text, path);
    if (text.size() > static_cast<std::size_t>(ConversationImporter::maximumIdentifierBytes))
        throw ConversationImportError::identifierTooLong(path);
}

struct ClaudeState
{
    // Decided as the same log's project folder decides it.
    SessionLogTitle titles;
    qsizetype mainCount = 0;
    std::optional<QString> sessionID;
    QString projectName = Rules::fallbackProjectLabel();
    // Set by an absolute working directory: the log belongs in a project folder.
    bool inProject = false;
    IdentifierArena identifiers;
    QList<ClaudeNode> nodes;
    // Each node's position by its identifier.
    QHash<QByteArrayView, qint32> byID;
    QList<ConversationMessage> messages;
    std::shared_ptr<Rules::FoldedContent> content = std::make_shared<Rules::FoldedContent>();

    // What the decoder reads of a line.
    JsonKeep lineKeep() const
    {
        JsonKeep message;
        message.member("role").member("content", Rules::textContentKeep(claudeTextTypes(), content));
        JsonKeep line;
        for (const char* key : {"type", "customTitle", "summary", "teamName", "isMeta", "isSidechain", "uuid",
                                "parentUuid", "sessionId", "cwd", "timestamp"})
            line.member(key);
        line.member("message", std::move(message));
        return line;
    }

    // A user's message as the title's rule reads it: a string, or the texts of its text parts.
    QStringList prompt(const Json& line) const
    {
        const Json* message = Rules::member(line, "message");
        const Json* value = message && message->is_object() ? Rules::member(*message, "content") : nullptr;
        if (value && value->is_string())
            return {Rules::text(*value)};
        QStringList parts;
        if (!value || !value->is_array() || content->refusal)
            return parts;
        const std::string_view text(content->text);
        std::size_t begin = 0;
        for (const std::size_t end : content->partEnds) {
            parts.append(decodeUtf8(text.substr(begin, end - begin)));
            begin = end + 1;
        }
        return parts;
    }

    void readTitle(const Json& line)
    {
        const std::optional<QString> team = Rules::stringMember(line, "teamName");
        SessionLogTitle::Line said;
        said.type = utf8Member(line, "type").value_or(std::string_view());
        said.session = Rules::stringMember(line, "sessionId");
        said.topLevelSession = true;
        said.sideChain = isTrue(line, "isSidechain");
        said.meta = isTrue(line, "isMeta");
        said.team = team && !team->isEmpty();
        said.customTitle = Rules::stringMember(line, "customTitle");
        said.summary = Rules::stringMember(line, "summary");
        if (said.type == "user" && said.session && titles.wantsPrompt(*said.session))
            said.prompt = prompt(line);
        titles.take(said);
    }

    void read(const Json& line, const QString& base)
    {
        readTitle(line);
        const QString kind = Rules::stringMember(line, "type").value_or(QString());
        static const QSet<QString> kinds{u"user"_s, u"assistant"_s, u"system"_s, u"attachment"_s,
                                         u"progress"_s};
        if (!kinds.contains(kind))
            return;
        const std::optional<QString> team = Rules::stringMember(line, "teamName");
        const bool isMain = (kind == u"user" || kind == u"assistant") && !isTrue(line, "isMeta") &&
                            !isTrue(line, "isSidechain") && (!team || team->isEmpty());
        const std::optional<std::string_view> uuid = utf8Member(line, "uuid");
        if (!uuid) {
            if (isMain)
                throw ConversationImportError::invalidField(base + u".uuid"_s);
            return;
        }
        requireIdentifier(*uuid, base + u".uuid"_s);
        const QByteArrayView uuidBytes(uuid->data(), static_cast<qsizetype>(uuid->size()));
        if (byID.contains(uuidBytes))
            throw ConversationImportError(ConversationImportError::Case::duplicateMessageID);
        ClaudeNode node;
        node.id = identifiers.store(*uuid);
        node.hasParentField = line.contains("parentUuid");
        const Json* parent = Rules::member(line, "parentUuid");
        if (parent && !parent->is_null()) {
            const std::optional<std::string_view> parentText = utf8Member(line, "parentUuid");
            if (!parentText)
                throw ConversationImportError::invalidField(base + u".parentUuid"_s);
            requireIdentifier(*parentText, base + u".parentUuid"_s);
            node.parent = identifiers.store(*parentText);
            node.hasParent = true;
        }
        node.isMainConversation = isMain;
        if (isMain) {
            if (auto message = readMessage(line, kind, decodeUtf8(*uuid), base)) {
                node.message = static_cast<qint32>(messages.size());
                messages.append(std::move(*message));
            }
        }
        byID.insert(node.id, static_cast<qint32>(nodes.size()));
        nodes.append(node);
    }

    std::optional<ConversationMessage> readMessage(const Json& line, const QString& kind, const QString& uuid,
                                                   const QString& base)
    {
        if (++mainCount > ConversationImporter::maximumMessages)
            throw ConversationImportError(ConversationImportError::Case::tooManyMessages);
        const std::optional<QString> session = Rules::stringMember(line, "sessionId");
        if (!session || Rules::isBlank(*session))
            throw ConversationImportError::invalidField(base + u".sessionId"_s);
        Rules::requireIdentifierLength(*session, base + u".sessionId"_s);
        if (sessionID && *sessionID != *session)
            throw ConversationImportError(ConversationImportError::Case::inconsistentSession);
        sessionID = session;
        if (const auto cwd = Rules::optionalString(Rules::member(line, "cwd"), base + u".cwd"_s)) {
            projectName = Rules::projectLabel(*cwd);
            inProject = cwd->startsWith(u'/');
        }
        const Json* message = Rules::member(line, "message");
        if (!message || !message->is_object())
            throw ConversationImportError::invalidField(base + u".message"_s);
        if (Rules::stringMember(*message, "role") != kind)
            throw ConversationImportError::invalidField(base + u".message.role"_s);
        const Json* contentValue = Rules::member(*message, "content");
        const QString text = Rules::textContent(contentValue, *content, true, base + u".message.content"_s);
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
        const bool linked = std::any_of(nodes.begin(), nodes.end(), [](const ClaudeNode& node) {
            return node.isMainConversation && node.hasParentField;
        });
        if (!linked)
            return messages;
        const auto leaf = std::find_if(nodes.rbegin(), nodes.rend(),
                                       [](const ClaudeNode& node) { return node.isMainConversation; });
        qint32 current = static_cast<qint32>(nodes.rend() - leaf) - 1;
        std::vector<bool> visited(static_cast<std::size_t>(nodes.size()));
        visited[static_cast<std::size_t>(current)] = true;
        QList<ConversationMessage> chain;
        while (true) {
            const ClaudeNode& node = nodes.at(current);
            if (node.message >= 0)
                chain.append(messages.at(node.message));
            if (!node.hasParent)
                break;
            current = byID.value(node.parent, -1);
            if (current < 0 || visited[static_cast<std::size_t>(current)])
                throw ConversationImportError(ConversationImportError::Case::unsupportedConversationChain);
            visited[static_cast<std::size_t>(current)] = true;
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    }
};

} // namespace

QList<AgentSession> ClaudeConversationDecoder::decode(QByteArrayView bytes)
{
    ClaudeState state;
    Rules::forEachJSONLine(bytes, state.lineKeep(), [&state](const Json& line, qint64 number) {
        state.read(line, Rules::linePath(number));
    });
    if (!state.sessionID)
        throw ConversationImportError(ConversationImportError::Case::noConversations);
    QList<ConversationMessage> messages = state.conversation();
    if (messages.isEmpty())
        throw ConversationImportError(ConversationImportError::Case::noConversations);
    // Titled as the same log is in its project folder; one outside any keeps the importer's name.
    const QString title =
        state.inProject ? state.titles.of(*state.sessionID, state.projectName)
                        : state.titles.of(*state.sessionID).value_or(Rules::untitled(AgentProvider::claude));
    return {Rules::logSession(AgentProvider::claude, *state.sessionID, title, state.projectName,
                              std::move(messages))};
}

} // namespace ferrolune
