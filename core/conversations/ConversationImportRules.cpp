#include "core/conversations/ConversationImportRules.h"

#include "core/conversations/ConversationImporter.h"
#include "core/conversations/ConversationTranscript.h"
#include "core/json/InternetDateTime.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/Utf8Text.h"
#include "core/localization/LuneL.h"
#include "core/sessions/common/SessionText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 10 && u <= 13) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

bool ConversationImportRules::isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

void ConversationImportRules::requireText(const QString& text, const QString& path)
{
    if (isBlank(text))
        throw ConversationImportError::invalidField(path);
}

void ConversationImportRules::requireIdentifierLength(const QString& text, const QString& path)
{
    // Its UTF-8 length, counted without converting a text that may be megabytes long.
    qsizetype bytes = 0;
    for (const QChar unit : text) {
        const char16_t u = unit.unicode();
        bytes += u < 0x80 ? 1 : (u < 0x800 || unit.isSurrogate()) ? 2 : 3;
        if (bytes > ConversationImporter::maximumIdentifierBytes)
            throw ConversationImportError::identifierTooLong(path);
    }
}

QString ConversationImportRules::text(const Json& string)
{
    return decodeUtf8(std::string_view(string.get_ref<const std::string&>()));
}

std::optional<QString> ConversationImportRules::optionalString(const Json* value, const QString& path)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw ConversationImportError::invalidField(path);
    return text(*value);
}

const Json* ConversationImportRules::member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<QString> ConversationImportRules::stringMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return text(*found);
}

JsonKeep ConversationImportRules::textContentKeep(const QSet<QString>& allowedTypes,
                                                  std::shared_ptr<FoldedContent> into)
{
    std::vector<std::string> allowed;
    for (const QString& type : allowedTypes)
        allowed.push_back(type.toStdString());
    JsonKeep part;
    part.member("type").member("text");
    return JsonKeep().elementsFolded(
        std::move(part), [into] { *into = {}; },
        [into, allowed = std::move(allowed)](const Json& value) {
            const qsizetype index = into->parts++;
            if (into->refusal)
                return;
            const auto refuse = [&into, index](const char16_t* below) {
                into->refusal = u'[' + QString::number(index) + u']' + QString::fromUtf16(below);
            };
            if (!value.is_object())
                return refuse(u"");
            const auto type = value.find("type");
            if (type == value.end() || !type->is_string())
                return refuse(u".type");
            if (std::find(allowed.begin(), allowed.end(), type->get_ref<const std::string&>()) ==
                allowed.end())
                return;
            const auto partText = value.find("text");
            if (partText == value.end() || !partText->is_string())
                return refuse(u".text");
            if (into->collected++ > 0)
                into->text += '\n';
            into->text += partText->get_ref<const std::string&>();
            into->partEnds.push_back(into->text.size());
        });
}

QString ConversationImportRules::textContent(const Json* value, const FoldedContent& folded, bool allowString,
                                             const QString& path)
{
    if (value && allowString && value->is_string())
        return text(*value);
    if (!value || !value->is_array())
        throw ConversationImportError::invalidField(path);
    if (folded.refusal)
        throw ConversationImportError::invalidField(path + *folded.refusal);
    return decodeUtf8(std::string_view(folded.text));
}

Instant ConversationImportRules::parseDate(const QString& dateText, const QString& path)
{
    const QByteArray utf8 = dateText.toUtf8();
    // The strict rule: at most nine digits of a fraction.
    const auto parts =
        InternetDateTime::parts(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), 9);
    if (!parts)
        throw ConversationImportError::invalidDate(path);
    // Whole seconds since the reference date first, then the fraction: the dates archives hold.
    return instantFromUnix(static_cast<double>(parts->unixSeconds)) + parts->fraction;
}

QString ConversationImportRules::escaped(const QString& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QString result;
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            result.append(QLatin1Char(static_cast<char>(c)));
        } else {
            result.append(u'%');
            result.append(QLatin1Char(hex[c >> 4]));
            result.append(QLatin1Char(hex[c & 0xF]));
        }
    }
    return result;
}

QString ConversationImportRules::importedSessionID(const AgentProvider& provider, const QString& source)
{
    return u"import:"_s + escaped(provider.rawValue()) + u':' + escaped(source);
}

QString ConversationImportRules::importedMessageID(const QString& sessionID, const QString& source)
{
    return sessionID + u":message:id:"_s + escaped(source);
}

QString ConversationImportRules::derivedTitle(const QList<ConversationMessage>& messages,
                                              const AgentProvider& provider)
{
    // What an agent wrote into the user's turn (its context, a command) is no title: the
    // messages a reader is shown give it.
    const QList<ConversationMessage> shown = ConversationTranscript::shown(messages);
    QString source;
    const auto firstUser = std::find_if(shown.begin(), shown.end(), [](const auto& message) {
        return message.role == ConversationMessage::Role::user;
    });
    if (firstUser != shown.end())
        source = firstUser->text;
    else if (!shown.isEmpty())
        source = shown.first().text;
    qsizetype start = 0;
    while (start <= source.size()) {
        qsizetype end = start;
        while (end < source.size() && !isLineBreak(source.at(end)))
            ++end;
        if (end > start) {
            const QString line = source.mid(start, end - start).trimmed();
            if (!line.isEmpty())
                return SessionText::prefixCharacters(line, 80);
            break;
        }
        start = end + 1;
    }
    return untitled(provider);
}

QString ConversationImportRules::untitled(const AgentProvider& provider)
{
    return LuneL(u"{0} 导入会话"_s, provider.name());
}

QString ConversationImportRules::fallbackProjectLabel()
{
    return LuneL(u"导入的会话"_s);
}

QString ConversationImportRules::projectLabel(const QString& workingDirectory)
{
    const QStringList parts = QString(workingDirectory).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? fallbackProjectLabel() : parts.last();
}

QString ConversationImportRules::summaryText(const QList<ConversationMessage>& messages)
{
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->role == ConversationMessage::Role::assistant)
            return it->text;
    }
    return messages.isEmpty() ? QString() : messages.last().text;
}

AgentSession ConversationImportRules::logSession(const AgentProvider& provider,
                                                 const QString& sourceSessionID,
                                                 const std::optional<QString>& title,
                                                 const QString& projectName,
                                                 QList<ConversationMessage> messages)
{
    AgentSession session;
    session.id = importedSessionID(provider, sourceSessionID);
    session.title = title.value_or(derivedTitle(messages, provider));
    session.projectName = projectName;
    session.provider = provider;
    session.phase = SessionPhase::unknown;
    session.summary = summaryText(messages);
    session.updatedAt = std::max_element(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
                            return a.date < b.date;
                        })->date;
    session.evidence = EvidenceKind::imported;
    session.messages = std::move(messages);
    return session;
}

QString ConversationImportRules::linePath(qint64 line)
{
    return u"line["_s + QString::number(line) + u']';
}

void ConversationImportRules::forEachJSONLine(QByteArrayView bytes, const JsonKeep& keep,
                                              const std::function<void(const Json&, qint64)>& handler)
{
    if (!bytes.isValidUtf8())
        throw ConversationImportError::invalidJSON();
    qint64 number = 0;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        ++number;
        const QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        const bool blank =
            std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
        if (blank)
            continue;
        Json object;
        try {
            object = keep.parse(std::string_view(line.data(), static_cast<std::size_t>(line.size())));
        } catch (const JsonDecodeError&) {
            throw ConversationImportError::invalidJSON(number);
        }
        if (!object.is_object())
            throw ConversationImportError::invalidJSON(number);
        handler(object, number);
    }
}

} // namespace ferrolune
