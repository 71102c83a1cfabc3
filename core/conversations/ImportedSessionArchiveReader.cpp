#include "core/conversations/ImportedSessionArchiveReader.h"

#include "core/conversations/ImportedArchiveText.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/json/JsonEnum.h"
#include "core/json/JsonRecord.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ferrolune {

namespace {

using Error = ImportedSessionRepositoryError;
using Repository = ImportedSessionRepository;
using Members = ImportedArchiveKeptMembers::Members;

// The JSON token a field's value must be, and the most bytes it may take (0: no limit).
struct FieldShape
{
    enum class Token
    {
        string,
        number,
        boolean,
        list,
        null,
        object
    };

    Token token = Token::string;
    bool optional = false;
    std::size_t longest = 0;

    // The longest number text a double needs to be written exactly: the smallest subnormal has
    // 1,074 digits after the point. A longer one is refused before it is parsed, so a date or a
    // version of millions of digits costs nothing.
    static constexpr std::size_t longestNumber = 1100;

    static Token tokenAt(char first)
    {
        switch (first) {
        case '"':
            return Token::string;
        case '[':
            return Token::list;
        case '{':
            return Token::object;
        case 't':
        case 'f':
            return Token::boolean;
        case 'n':
            return Token::null;
        default:
            return Token::number;
        }
    }

    template <typename V> static FieldShape of()
    {
        if constexpr (isOptional<V>) {
            FieldShape shape = of<typename V::value_type>();
            shape.optional = true;
            return shape;
        } else if constexpr (std::is_same_v<V, bool>) {
            return {Token::boolean};
        } else if constexpr (std::is_arithmetic_v<V>) {
            return {Token::number, false, longestNumber};
        } else if constexpr (NamedEnum<V>) {
            // A case name, each of its characters possibly escaped as six.
            std::size_t longest = 0;
            for (const V value : allCases<V>())
                longest = std::max(longest, rawValue(value).size());
            return {Token::string, false, 2 + 6 * longest};
        } else if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, AgentProvider>) {
            return {Token::string};
        } else {
            static_assert(std::is_same_v<V, QList<typename V::value_type>>, "a field of an unknown kind");
            return {Token::list};
        }
    }
};

// The shapes of a record's fields, by key.
struct RecordKeys
{
    std::unordered_map<std::string, FieldShape> shapes;

    template <typename V> void operator()(std::string_view key, V&)
    {
        shapes.emplace(key, FieldShape::of<V>());
    }

    template <typename T> static const std::unordered_map<std::string, FieldShape>& of()
    {
        static const std::unordered_map<std::string, FieldShape> keys = [] {
            RecordKeys collector;
            T record{};
            T::jsonFields(collector, record);
            return std::move(collector.shapes);
        }();
        return keys;
    }
};

// One object read: the values of the fields its record reads, what it keeps of the others, and
// the walk it reads from.
class ObjectRead
{
public:
    ObjectRead(ImportedArchiveText& text, std::size_t depth, bool keeping)
        : m_text(text), m_depth(depth), m_keeping(keeping)
    {}

    Json fields = Json::object();
    Members kept;

    // The value of a field, as parseJson would give it. A value that cannot be what the field
    // holds stands as an object, which no field accepts: another token, or one longer than the
    // field's kind allows, before anything of it is decoded; a number past a double's range, or a
    // text with a lone surrogate. A list stands for one of its kind only: the fields read this
    // way are scalars, or lists read elsewhere.
    void field(const std::string& key, std::string_view keyToken, const FieldShape& shape)
    {
        using Token = FieldShape::Token;
        const Token token = FieldShape::tokenAt(m_text.peek());
        const std::size_t begin = m_text.at();
        if (token == Token::string && token == shape.token && shape.longest == 0) {
            std::string value;
            fields[key] = m_text.string(&value) ? Json(std::move(value)) : Json::object();
            return;
        }
        m_text.skipValue(m_depth + 1);
        const std::string_view text = m_text.since(begin);
        if (token == Token::null) {
            fields[key] = nullptr;
            // Writing the record leaves an empty optional field out: the null goes back as it was.
            if (shape.optional)
                keep(keyToken, begin);
            return;
        }
        fields[key] = Json::object();
        if (token != shape.token || (shape.longest != 0 && text.size() > shape.longest))
            return;
        if (token == Token::string) {
            std::string value;
            if (ImportedArchiveText(text).string(&value))
                fields[key] = std::move(value);
        } else if (token == Token::list) {
            fields[key] = Json::array();
        } else {
            try {
                fields[key] = parseJson(text);
            } catch (const JsonDecodeError&) {
            }
        }
    }

    // A member no field reads: checked, and kept when asked for.
    void other(std::string_view keyToken)
    {
        const std::size_t begin = m_text.at();
        m_text.skipValue(m_depth + 1);
        keep(keyToken, begin);
    }

    // A field or another member, by the record's keys.
    void member(const std::unordered_map<std::string, FieldShape>& keys, const std::string& key,
                std::string_view keyToken)
    {
        const auto found = keys.find(key);
        if (found != keys.end())
            field(key, keyToken, found->second);
        else
            other(keyToken);
    }

private:
    void keep(std::string_view keyToken, std::size_t valueBegin)
    {
        if (!m_keeping)
            return;
        if (!kept.isEmpty())
            kept.append(',');
        kept.append(keyToken.data(), static_cast<qsizetype>(keyToken.size()));
        kept.append(':');
        const std::string_view value = m_text.since(valueBegin);
        kept.append(value.data(), static_cast<qsizetype>(value.size()));
    }

    ImportedArchiveText& m_text;
    std::size_t m_depth;
    bool m_keeping;
};

// A list of records held as the text the file gave it, which the writer puts back.
struct StoredList
{
    QByteArray text;
    bool refused = false;
};

// Reads the archive's text once. Past a limit it holds nothing more, as the archive is then
// refused; each element is still decoded up to the first refused, as a refused one makes the
// archive invalid instead.
class ArchiveRead
{
public:
    ArchiveRead(std::string_view text, ImportedArchiveKeptMembers* kept) : m_text(text), m_kept(kept) {}

    ImportedSessionArchive read()
    {
        ObjectRead document(m_text, 1, m_kept != nullptr);
        if (m_text.peek() != '{') {
            m_text.skipValue(1);
            m_text.end();
            throw Error(Error::Case::invalidArchive);
        }
        using Token = FieldShape::Token;
        static const std::unordered_map<std::string, FieldShape> keys{
            {"schemaVersion", {Token::number, false, FieldShape::longestNumber}},
            {"sessions", {Token::list}},
            {"showingDemoData", {Token::boolean}}};
        m_text.members(1, [&](const std::string& key, std::string_view keyToken) {
            if (key == "sessions" && m_text.peek() == '[') {
                beginSessions();
                m_text.elements(2, [this] { session(); });
                document.fields[key] = Json::array();
            } else {
                document.member(keys, key, keyToken);
            }
        });
        m_text.end();
        ImportedSessionArchive archive;
        try {
            archive.schemaVersion = requiredField<std::int64_t>(document.fields, "schemaVersion");
            if (archive.schemaVersion != 1)
                throw Error(Error::Case::unsupportedVersion);
            // An array whose elements were read one by one.
            requiredField<QList<AgentSession>>(document.fields, "sessions");
            archive.showingDemoData = requiredField<bool>(document.fields, "showingDemoData");
        } catch (const JsonDecodeError&) {
            throw Error(Error::Case::invalidArchive);
        }
        if (m_refused)
            throw Error(Error::Case::invalidArchive);
        if (overLimit())
            throw Error(Error::Case::limitExceeded);
        archive.sessions = std::move(m_sessions);
        if (m_kept) {
            m_found.document = std::move(document.kept);
            *m_kept = std::move(m_found);
        }
        return archive;
    }

private:
    bool overLimit() const
    {
        return m_sessionCount > Repository::maximumSessions ||
               m_messageCount + m_arrayMessages > Repository::maximumMessages;
    }

    void beginSessions()
    {
        m_sessions.clear();
        m_sessionCount = 0;
        m_messageCount = 0;
        m_refused = false;
        dropKept();
        beginSession();
    }

    void beginSession()
    {
        beginMessages();
        m_steps = {};
        m_artifacts = {};
    }

    void beginMessages()
    {
        m_messages.clear();
        m_messageMembers.clear();
        m_arrayMessages = 0;
        m_messagesRefused = false;
    }

    void dropKept()
    {
        m_found.sessions.clear();
        m_found.messages.clear();
    }

    void session()
    {
        beginSession();
        if (m_refused || m_text.peek() != '{') {
            m_text.skipValue(3);
            m_refused = true;
            dropSessions();
            return;
        }
        ObjectRead object(m_text, 3, m_kept != nullptr);
        m_text.members(3, [&](const std::string& key, std::string_view keyToken) {
            const bool list = m_text.peek() == '[';
            if (key == "messages" && list) {
                beginMessages();
                m_text.elements(4, [this] { message(); });
                object.fields[key] = Json::array();
            } else if ((key == "steps" || key == "artifacts") && list) {
                StoredList& stored = key == "steps" ? m_steps : m_artifacts;
                stored = {};
                const std::size_t begin = m_text.at();
                bool any = false;
                m_text.elements(4, [&] {
                    any = true;
                    if (key == "steps")
                        storedElement<PlanStep>(stored);
                    else
                        storedElement<SessionArtifact>(stored);
                });
                // Held only while the archive may still be taken.
                if (any && !stored.refused && !m_refused && !overLimit()) {
                    const std::string_view text = m_text.since(begin);
                    stored.text = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
                }
                object.fields[key] = Json::array();
            } else {
                object.member(RecordKeys::of<AgentSession>(), key, keyToken);
            }
        });
        take(object);
    }

    // Decodes a record as its fields give it; nothing when it is refused.
    template <typename T> static std::optional<T> decoded(const Json& fields)
    {
        try {
            return decodeJson<T>(fields);
        } catch (const JsonDecodeError&) {
            return std::nullopt;
        }
    }

    // Reads one object of a list whose elements decode as T, nothing when it is not an object.
    template <typename T> std::optional<T> element(std::size_t depth, bool keeping, Members* kept)
    {
        if (m_text.peek() != '{') {
            m_text.skipValue(depth);
            return std::nullopt;
        }
        ObjectRead object(m_text, depth, keeping);
        m_text.members(depth, [&](const std::string& key, std::string_view keyToken) {
            object.member(RecordKeys::of<T>(), key, keyToken);
        });
        if (kept)
            *kept = std::move(object.kept);
        return decoded<T>(object.fields);
    }

    template <typename T> void storedElement(StoredList& list)
    {
        if (m_refused || list.refused) {
            m_text.skipValue(5);
            return;
        }
        list.refused = !element<T>(5, false, nullptr);
    }

    void message()
    {
        if (m_refused || m_messagesRefused) {
            m_text.skipValue(5);
            return;
        }
        Members kept;
        std::optional<ConversationMessage> message =
            element<ConversationMessage>(5, m_kept != nullptr, &kept);
        if (!message) {
            m_messagesRefused = true;
            return;
        }
        ++m_arrayMessages;
        if (overLimit()) {
            m_messages.clear();
            m_messageMembers.clear();
            return;
        }
        if (!kept.isEmpty())
            m_messageMembers.emplace(message->id, std::move(kept));
        m_messages.append(std::move(*message));
    }

    void take(ObjectRead& object)
    {
        std::optional<AgentSession> session = decoded<AgentSession>(object.fields);
        m_refused = !session || m_messagesRefused || m_steps.refused || m_artifacts.refused;
        if (m_refused) {
            dropSessions();
            return;
        }
        ++m_sessionCount;
        m_messageCount += std::exchange(m_arrayMessages, 0);
        if (overLimit()) {
            dropSessions();
            return;
        }
        if (m_kept) {
            if (!object.kept.isEmpty())
                m_found.sessions.emplace(session->id, std::move(object.kept));
            if (!m_messageMembers.isEmpty())
                m_found.messages.insert(session->id, std::exchange(m_messageMembers, {}));
        }
        session->messages = std::move(m_messages);
        session->storedSteps = std::exchange(m_steps.text, {});
        session->storedArtifacts = std::exchange(m_artifacts.text, {});
        m_sessions.append(std::move(*session));
    }

    void dropSessions()
    {
        m_sessions.clear();
        dropKept();
    }

    ImportedArchiveText m_text;
    ImportedArchiveKeptMembers* m_kept;
    ImportedArchiveKeptMembers m_found;
    // Of the sessions array last begun.
    QList<AgentSession> m_sessions;
    qsizetype m_sessionCount = 0;
    qsizetype m_messageCount = 0;
    bool m_refused = false;
    // Of the session being read.
    QList<ConversationMessage> m_messages;
    QHash<QString, Members> m_messageMembers;
    qsizetype m_arrayMessages = 0;
    bool m_messagesRefused = false;
    StoredList m_steps;
    StoredList m_artifacts;
};

} // namespace

ImportedSessionArchive ImportedSessionArchiveReader::decode(QByteArrayView bytes,
                                                            ImportedArchiveKeptMembers* kept)
{
    try {
        return ArchiveRead(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())), kept)
            .read();
    } catch (const ImportedArchiveText::Malformed&) {
        throw Error(Error::Case::invalidArchive);
    }
}

} // namespace ferrolune
