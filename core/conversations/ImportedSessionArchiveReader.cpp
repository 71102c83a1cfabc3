#include "core/conversations/ImportedSessionArchiveReader.h"

#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/json/JsonKeep.h"
#include "core/json/JsonRecord.h"

#include <memory>
#include <string>
#include <type_traits>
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

    template <typename T> static JsonKeep of()
    {
        FieldKeep collector;
        T record{};
        T::jsonFields(collector, record);
        return std::move(collector.keep);
    }
};

// A list of records held as the compact text its writer puts back: "[{...},{...}]".
struct StoredList
{
    QByteArray text;
    bool refused = false;

    void begin() { *this = {}; }

    template <typename T> void fold(const Json& value, bool hold)
    {
        if (refused)
            return;
        try {
            const std::string element = dumpJson(encodeJson(decodeJson<T>(value)));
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
    // Of the session being read.
    QList<ConversationMessage> messages;
    qsizetype arrayMessages = 0;
    bool messagesRefused = false;
    StoredList steps;
    StoredList artifacts;

    bool overLimit() const
    {
        return sessionCount > Repository::maximumSessions ||
               messageCount + arrayMessages > Repository::maximumMessages;
    }

    void beginSessions() { *this = {}; }

    void beginMessages()
    {
        messages.clear();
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
            if (overLimit())
                messages.clear();
            else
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
            sessions.clear();
            return;
        }
        ++sessionCount;
        messageCount += std::exchange(arrayMessages, 0);
        if (overLimit()) {
            sessions.clear();
            return;
        }
        session.messages = std::move(messages);
        session.storedSteps = steps.take();
        session.storedArtifacts = artifacts.take();
        sessions.append(std::move(session));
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
    keep.member("schemaVersion").member("showingDemoData");
    keep.member("sessions", JsonKeep().elementsFolded(
                                std::move(session), [read] { read->beginSessions(); },
                                [read](const Json& value) { read->foldSession(value); }));
    return keep;
}

} // namespace

ImportedSessionArchive ImportedSessionArchiveReader::decode(QByteArrayView bytes)
{
    const auto read = std::make_shared<ArchiveRead>();
    ImportedSessionArchive archive;
    try {
        const Json document =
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
    return archive;
}

} // namespace ferrolune
