#include "core/conversations/PortableConversationDecoder.h"

#include "core/conversations/ConversationImportRules.h"
#include "core/conversations/ConversationImporter.h"
#include "core/json/JsonCoding.h"

#include <QSet>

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
    session.title = stringAt(value, path, "title");
    session.projectName = stringAt(value, path, "projectName");
    session.updatedAt = stringAt(value, path, "updatedAt");
    const auto summary = value.find("summary");
    if (summary != value.end() && !summary->is_null()) {
        if (!summary->is_string())
            throw ConversationImportError::invalidField(joined(path, u"summary"_s));
        session.summary = Rules::text(*summary);
    }
    const Json& messages = arrayAt(value, path, "messages");
    const QString messagesPath = joined(path, u"messages"_s);
    for (std::size_t i = 0; i < messages.size(); ++i)
        session.messages.append(decodeMessage(messages[i], joined(messagesPath, position(i))));
    return session;
}

// Whether `decode` takes the value without throwing.
template <typename Decode> bool decodesPortably(const Decode& decode)
{
    try {
        decode();
        return true;
    } catch (const ConversationImportError&) {
        return false;
    }
}

// What the decoder reads of the document; made for each decode, as its filters count. The
// first session or message refused is kept at its place, so its error names the same path.
JsonKeep portableDocumentKeep()
{
    JsonKeep message;
    message.member("id").member("role").member("text").member("date");
    JsonKeep session;
    session.member("id").member("title").member("projectName").member("updatedAt").member("summary");
    session.member("messages", JsonKeep().elementsUntilRefused(std::move(message), [](const Json& value) {
        return decodesPortably([&value] { decodeMessage(value, {}); });
    }));
    JsonKeep document;
    document.member("schemaVersion").member("provider").member("exportedAt");
    document.member("sessions", JsonKeep().elementsUntilRefused(std::move(session), [](const Json& value) {
        return decodesPortably([&value] { decodeSession(value, {}); });
    }));
    return document;
}

} // namespace

QList<AgentSession> PortableConversationDecoder::decode(QByteArrayView bytes)
{
    Json document;
    try {
        document = portableDocumentKeep().parse(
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
    const Json& sessionValues = arrayAt(document, {}, "sessions");
    QList<RawSession> rawSessions;
    for (std::size_t i = 0; i < sessionValues.size(); ++i)
        rawSessions.append(decodeSession(sessionValues[i], u"sessions."_s + position(i)));

    Rules::requireText(provider, u"provider"_s);
    Rules::parseDate(exportedAt, u"exportedAt"_s);
    if (rawSessions.size() > ConversationImporter::maximumSessions)
        throw ConversationImportError(ConversationImportError::Case::tooManySessions);
    qsizetype messageCount = 0;
    for (const RawSession& session : rawSessions)
        messageCount += session.messages.size();
    if (messageCount > ConversationImporter::maximumMessages)
        throw ConversationImportError(ConversationImportError::Case::tooManyMessages);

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
