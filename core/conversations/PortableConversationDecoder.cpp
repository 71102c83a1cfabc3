#include "core/conversations/PortableConversationDecoder.h"

#include "core/conversations/ConversationImportRules.h"
#include "core/conversations/ConversationImporter.h"
#include "core/json/JsonCoding.h"

#include <QSet>
#include <memory>
#include <utility>

namespace ferrolune {

using namespace Qt::StringLiterals;
using Rules = ConversationImportRules;

namespace {

// A decoder's coding path: keys, and "[n]" for array positions, joined with ".".
QString joined(const QString& container, const QString& component)
{
    return container.isEmpty() ? component : container + u'.' + component;
}

QString position(std::size_t index)
{
    return u'[' + QString::number(index) + u']';
}

const Json& member(const Json& object, const QString& path, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        throw ConversationImportError::invalidField(joined(path, QString::fromLatin1(key)));
    return *found;
}

QString stringAt(const Json& object, const QString& path, const char* key)
{
    const Json& value = member(object, path, key);
    if (!value.is_string())
        throw ConversationImportError::invalidField(joined(path, QString::fromLatin1(key)));
    return Rules::text(value);
}

const Json& arrayAt(const Json& object, const QString& path, const char* key)
{
    const Json& value = member(object, path, key);
    if (!value.is_array())
        throw ConversationImportError::invalidField(joined(path, QString::fromLatin1(key)));
    return value;
}

std::int64_t integerAt(const Json& object, const QString& path, const char* key)
{
    const Json& value = member(object, path, key);
    try {
        return decodeSignedWholeNumber(value);
    } catch (const JsonDecodeError&) {
        throw ConversationImportError::invalidField(joined(path, QString::fromLatin1(key)));
    }
}

void requireObject(const Json& value, const QString& path)
{
    if (!value.is_object())
        throw ConversationImportError::invalidField(path);
}

struct RawMessage
{
    QString id;
    ConversationMessage::Role role;
    QString text;
    QString date;
};

struct RawSession
{
    QString id;
    QString title;
    QString projectName;
    QString updatedAt;
    std::optional<QString> summary;
    QList<RawMessage> messages;
};

RawMessage decodeMessage(const Json& value, const QString& path)
{
    requireObject(value, path);
    RawMessage message;
    message.id = stringAt(value, path, "id");
    Rules::requireIdentifierLength(message.id, joined(path, u"id"_s));
    const QString role = stringAt(value, path, "role");
    if (role == u"user")
        message.role = ConversationMessage::Role::user;
    else if (role == u"assistant")
        message.role = ConversationMessage::Role::assistant;
    else
        throw ConversationImportError::invalidField(joined(path, u"role"_s));
    message.text = stringAt(value, path, "text");
    message.date = stringAt(value, path, "date");
    return message;
}

RawSession decodeSession(const Json& value, const QString& path)
{
    requireObject(value, path);
    RawSession session;
    session.id = stringAt(value, path, "id");
    Rules::requireIdentifierLength(session.id, joined(path, u"id"_s));
    session.title = stringAt(value, path, "title");
    session.projectName = stringAt(value, path, "projectName");
    session.updatedAt = stringAt(value, path, "updatedAt");
    const auto summary = value.find("summary");
    if (summary != value.end() && !summary->is_null()) {
        if (!summary->is_string())
            throw ConversationImportError::invalidField(joined(path, u"summary"_s));
        session.summary = Rules::text(*summary);
    }
    // Its elements were folded as they were read.
    arrayAt(value, path, "messages");
    return session;
}

// What the decoder holds of the sessions array, made as it is read. Past either limit it holds
// nothing more, as the file is then refused whatever the rest holds; each element is still
// decoded, as the first that fails decides the error.
struct PortableRead
{
    // Of the sessions array last begun.
    QList<RawSession> sessions;
    qsizetype sessionCount = 0;
    qsizetype messageCount = 0;
    std::optional<ConversationImportError> refusal;
    // Of the messages array last begun.
    QList<RawMessage> messages;
    qsizetype arrayMessages = 0;
    std::optional<ConversationImportError> messageRefusal;

    bool overLimit() const
    {
        return sessionCount > ConversationImporter::maximumSessions ||
               messageCount + arrayMessages > ConversationImporter::maximumMessages;
    }

    void beginSessions() { *this = {}; }

    void beginMessages()
    {
        messages.clear();
        arrayMessages = 0;
        messageRefusal.reset();
    }

    void foldMessage(const Json& value)
    {
        if (refusal || messageRefusal)
            return;
        const QString path = u"sessions."_s + position(static_cast<std::size_t>(sessionCount)) +
                             u".messages."_s + position(static_cast<std::size_t>(arrayMessages));
        try {
            RawMessage message = decodeMessage(value, path);
            ++arrayMessages;
            if (!overLimit())
                messages.append(std::move(message));
        } catch (const ConversationImportError& error) {
            messageRefusal = error;
        }
    }

    void foldSession(const Json& value)
    {
        if (refusal)
            return;
        try {
            RawSession session =
                decodeSession(value, u"sessions."_s + position(static_cast<std::size_t>(sessionCount)));
            if (messageRefusal)
                throw *messageRefusal;
            ++sessionCount;
            messageCount += std::exchange(arrayMessages, 0);
            session.messages = std::move(messages);
            if (overLimit())
                sessions.clear();
            else
                sessions.append(std::move(session));
        } catch (const ConversationImportError& error) {
            refusal = error;
            sessions.clear();
        }
        beginMessages();
    }
};

// What the decoder reads of the document; made for each decode, as it folds into `read`.
JsonKeep portableDocumentKeep(const std::shared_ptr<PortableRead>& read)
{
    JsonKeep message;
    message.member("id").member("role").member("text").member("date");
    JsonKeep session;
    session.member("id").member("title").member("projectName").member("updatedAt").member("summary");
    session.member("messages", JsonKeep().elementsFolded(
                                   std::move(message), [read] { read->beginMessages(); },
                                   [read](const Json& value) { read->foldMessage(value); }));
    JsonKeep document;
    document.member("schemaVersion").member("provider").member("exportedAt");
    document.member("sessions", JsonKeep().elementsFolded(
                                    std::move(session), [read] { read->beginSessions(); },
                                    [read](const Json& value) { read->foldSession(value); }));
    return document;
}

} // namespace

QList<AgentSession> PortableConversationDecoder::decode(QByteArrayView bytes)
{
    const auto read = std::make_shared<PortableRead>();
    Json document;
    try {
        document = portableDocumentKeep(read).parse(
            std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
    } catch (const JsonDecodeError&) {
        throw ConversationImportError::invalidJSON();
    }
    requireObject(document, {});
    // The version decides before anything else is looked at.
    if (integerAt(document, {}, "schemaVersion") != 1)
        throw ConversationImportError(ConversationImportError::Case::unsupportedSchemaVersion);

    const QString provider = stringAt(document, {}, "provider");
    const QString exportedAt = stringAt(document, {}, "exportedAt");
    // Its elements were folded into `read` as they were read.
    arrayAt(document, {}, "sessions");
    if (read->refusal)
        throw *read->refusal;

    Rules::requireText(provider, u"provider"_s);
    Rules::requireIdentifierLength(provider, u"provider"_s);
    Rules::parseDate(exportedAt, u"exportedAt"_s);
    if (read->sessionCount > ConversationImporter::maximumSessions)
        throw ConversationImportError(ConversationImportError::Case::tooManySessions);
    if (read->messageCount > ConversationImporter::maximumMessages)
        throw ConversationImportError(ConversationImportError::Case::tooManyMessages);
    const QList<RawSession> rawSessions = std::move(read->sessions);

    const AgentProvider agent(provider);
    QSet<QString> sessionIDs;
    QList<AgentSession> sessions;
    for (qsizetype i = 0; i < rawSessions.size(); ++i) {
        const RawSession& raw = rawSessions.at(i);
        const QString path = u"sessions["_s + QString::number(i) + u']';
        Rules::requireText(raw.id, path + u".id"_s);
        Rules::requireText(raw.title, path + u".title"_s);
        if (sessionIDs.contains(raw.id))
            throw ConversationImportError(ConversationImportError::Case::duplicateSessionID);
        sessionIDs.insert(raw.id);
        AgentSession session;
        session.id = Rules::importedSessionID(agent, raw.id);
        QSet<QString> messageIDs;
        for (qsizetype j = 0; j < raw.messages.size(); ++j) {
            const RawMessage& message = raw.messages.at(j);
            const QString messagePath = path + u".messages["_s + QString::number(j) + u']';
            Rules::requireText(message.id, messagePath + u".id"_s);
            if (messageIDs.contains(message.id))
                throw ConversationImportError(ConversationImportError::Case::duplicateMessageID);
            messageIDs.insert(message.id);
            session.messages.append(
                ConversationMessage{Rules::importedMessageID(session.id, message.id), message.role,
                                    message.text, Rules::parseDate(message.date, messagePath + u".date"_s)});
        }
        session.summary = raw.summary.value_or(Rules::summaryText(session.messages));
        Rules::requireText(session.summary, path + u".summary"_s);
        session.updatedAt = Rules::parseDate(raw.updatedAt, path + u".updatedAt"_s);
        session.title = raw.title;
        session.projectName = raw.projectName;
        session.provider = agent;
        session.phase = SessionPhase::unknown;
        session.evidence = EvidenceKind::imported;
        sessions.append(std::move(session));
    }
    return sessions;
}

} // namespace ferrolune
