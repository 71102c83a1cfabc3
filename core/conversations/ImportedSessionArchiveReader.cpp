#include "core/conversations/ImportedSessionArchiveReader.h"

#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/json/JsonKeep.h"
#include "core/json/JsonRecord.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace ferrolune {

namespace {

using Error = ImportedSessionRepositoryError;
using Repository = ImportedSessionRepository;

template <typename T> constexpr bool isList = false;
template <typename T> constexpr bool isList<QList<T>> = true;

// What a record's decoding reads of it: its fields, less its lists, which the reader folds.
struct FieldKeep
{
    JsonKeep keep;

    template <typename V> void operator()(std::string_view key, V&)
    {
        if constexpr (!isList<V>)
            keep.member(std::string(key));
    }

    // Its fields, and every other member as its text.
    template <typename T> static JsonKeep of()
    {
        FieldKeep collector;
        T record{};
        T::jsonFields(collector, record);
        collector.keep.othersAsText();
        return std::move(collector.keep);
    }
};

using Members = ImportedArchiveKeptMembers::Members;

// The compact text of a member kept as text, taken without writing it out again.
QByteArray textOf(const Json& value)
{
    if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    const std::string text = dumpJson(value);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The keys of a record's fields.
struct FieldKeys
{
    std::unordered_set<std::string> keys;

    template <typename V> void operator()(std::string_view key, V&) { keys.emplace(key); }

    template <typename T> static std::unordered_set<std::string> of()
    {
        FieldKeys collector;
        T record{};
        T::jsonFields(collector, record);
        return std::move(collector.keys);
    }
};

// The members of `value` that are not among `known`, and the nulls of those that are that
// `encoded` (what writing the record gives) leaves out.
Members leftOver(const Json& value, const std::unordered_set<std::string>& known,
                 const std::function<Json()>& encoded)
{
    Members members;
    std::optional<Json> written;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!known.contains(it.key())) {
            members.append({it.key(), textOf(*it)});
        } else if (it->is_null()) {
            if (!written)
                written = encoded();
            if (!written->contains(it.key()))
                members.append({it.key(), QByteArrayLiteral("null")});
        }
    }
    return members;
}

template <typename T> Members leftOver(const Json& value, const T& record)
{
    static const std::unordered_set<std::string> known = FieldKeys::of<T>();
    return leftOver(value, known, [&record] { return encodeJson(record); });
}

// A list of records held as the compact text its writer puts back: "[{...},{...}]".
struct StoredList
{
    QByteArray text;
    bool refused = false;

    void begin() { *this = {}; }

    // Each element is kept as it stands, what this version does not know of it included.
    template <typename T> void fold(const Json& value, bool hold)
    {
        if (refused)
            return;
        try {
            decodeJson<T>(value);
            const std::string element = dumpJson(value);
            if (!hold)
                return;
            text.append(text.isEmpty() ? '[' : ',');
            text.append(element.data(), static_cast<qsizetype>(element.size()));
        } catch (const JsonDecodeError&) {
            refused = true;
        }
    }

    QByteArray take()
    {
        if (!text.isEmpty())
            text.append(']');
        return std::exchange(text, {});
    }
};

// What the reader holds of the sessions array as it is read. Past a limit it holds nothing more,
// as the archive is then refused; each element is still decoded up to the first refused, as a
// refused one makes the archive invalid instead.
struct ArchiveRead
{
    // Of the sessions array last begun.
    QList<AgentSession> sessions;
    qsizetype sessionCount = 0;
    qsizetype messageCount = 0;
    bool refused = false;
    // What the values leave out, of the sessions held; nothing when not asked for.
    ImportedArchiveKeptMembers* kept = nullptr;
    // Of the session being read.
    QList<ConversationMessage> messages;
    QHash<QString, Members> messageMembers;
    qsizetype arrayMessages = 0;
    bool messagesRefused = false;
    StoredList steps;
    StoredList artifacts;

    bool overLimit() const
    {
        return sessionCount > Repository::maximumSessions ||
               messageCount + arrayMessages > Repository::maximumMessages;
    }

    void beginSessions()
    {
        sessions.clear();
        sessionCount = 0;
        messageCount = 0;
        refused = false;
        if (kept)
            kept->sessions.clear(), kept->messages.clear();
        beginMessages();
        steps.begin();
        artifacts.begin();
    }

    void beginMessages()
    {
        messages.clear();
        messageMembers.clear();
        arrayMessages = 0;
        messagesRefused = false;
    }

    void foldMessage(const Json& value)
    {
        if (refused || messagesRefused)
            return;
        try {
            ConversationMessage message = decodeJson<ConversationMessage>(value);
            ++arrayMessages;
            if (overLimit()) {
                messages.clear();
                messageMembers.clear();
                return;
            }
            if (kept) {
                if (Members members = leftOver(value, message); !members.isEmpty())
                    messageMembers.insert(message.id, std::move(members));
            }
            messages.append(std::move(message));
        } catch (const JsonDecodeError&) {
            messagesRefused = true;
        }
    }

    template <typename T> void foldStored(StoredList& list, const Json& value)
    {
        if (!refused)
            list.fold<T>(value, !overLimit());
    }

    void foldSession(const Json& value)
    {
        if (!refused)
            takeSession(value);
        beginMessages();
        steps.begin();
        artifacts.begin();
    }

    void takeSession(const Json& value)
    {
        AgentSession session;
        try {
            // Its lists are empty here: their elements were folded as they were read.
            session = decodeJson<AgentSession>(value);
        } catch (const JsonDecodeError&) {
            refused = true;
        }
        refused = refused || messagesRefused || steps.refused || artifacts.refused;
        if (refused) {
            dropSessions();
            return;
        }
        ++sessionCount;
        messageCount += std::exchange(arrayMessages, 0);
        if (overLimit()) {
            dropSessions();
            return;
        }
        if (kept) {
            if (Members members = leftOver(value, session); !members.isEmpty())
                kept->sessions.insert(session.id, std::move(members));
            if (!messageMembers.isEmpty())
                kept->messages.insert(session.id, std::exchange(messageMembers, {}));
        }
        session.messages = std::move(messages);
        session.storedSteps = steps.take();
        session.storedArtifacts = artifacts.take();
        sessions.append(std::move(session));
    }

    void dropSessions()
    {
        sessions.clear();
        if (kept)
            kept->sessions.clear(), kept->messages.clear();
    }
};

// What the reader reads of the file; made for each decode, as it folds into `read`.
JsonKeep archiveKeep(const std::shared_ptr<ArchiveRead>& read)
{
    JsonKeep session = FieldKeep::of<AgentSession>();
    session.member("messages", JsonKeep().elementsFolded(
                                   FieldKeep::of<ConversationMessage>(), [read] { read->beginMessages(); },
                                   [read](const Json& value) { read->foldMessage(value); }));
    session.member("steps",
                   JsonKeep().elementsFolded(
                       FieldKeep::of<PlanStep>(), [read] { read->steps.begin(); },
                       [read](const Json& value) { read->foldStored<PlanStep>(read->steps, value); }));
    session.member("artifacts", JsonKeep().elementsFolded(
                                    FieldKeep::of<SessionArtifact>(), [read] { read->artifacts.begin(); },
                                    [read](const Json& value) {
                                        read->foldStored<SessionArtifact>(read->artifacts, value);
                                    }));
    JsonKeep keep;
    keep.member("schemaVersion").member("showingDemoData").othersAsText();
    keep.member("sessions", JsonKeep().elementsFolded(
                                std::move(session), [read] { read->beginSessions(); },
                                [read](const Json& value) { read->foldSession(value); }));
    return keep;
}

} // namespace

ImportedSessionArchive ImportedSessionArchiveReader::decode(QByteArrayView bytes,
                                                            ImportedArchiveKeptMembers* kept)
{
    const auto read = std::make_shared<ArchiveRead>();
    ImportedArchiveKeptMembers found;
    if (kept)
        read->kept = &found;
    ImportedSessionArchive archive;
    Json document;
    try {
        document =
            archiveKeep(read).parse(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
        archive.schemaVersion = requiredField<std::int64_t>(document, "schemaVersion");
        if (archive.schemaVersion != 1)
            throw Error(Error::Case::unsupportedVersion);
        // An array whose elements were folded into `read`.
        requiredField<QList<AgentSession>>(document, "sessions");
        archive.showingDemoData = requiredField<bool>(document, "showingDemoData");
    } catch (const JsonDecodeError&) {
        throw Error(Error::Case::invalidArchive);
    }
    if (read->refused)
        throw Error(Error::Case::invalidArchive);
    if (read->overLimit())
        throw Error(Error::Case::limitExceeded);
    archive.sessions = std::move(read->sessions);
    if (kept) {
        static const std::unordered_set<std::string> known{"schemaVersion", "sessions", "showingDemoData"};
        found.document = leftOver(document, known, [] { return Json::object(); });
        *kept = std::move(found);
    }
    return archive;
}

} // namespace ferrolune
