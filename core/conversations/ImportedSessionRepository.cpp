#include "core/conversations/ImportedSessionRepository.h"

#include "core/conversations/ImportedSessionArchiveReader.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/json/JsonRecord.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <system_error>

namespace ferrolune {

namespace {

using Error = ImportedSessionRepositoryError;

Json storedList(const QByteArray& text)
{
    return jsonFromCompactText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

ImportedSessionArchive decodeValid(const QByteArray& bytes)
{
    ImportedSessionArchive archive = ImportedSessionArchiveReader::decode(bytes);
    ImportedSessionRepository::validate(archive);
    return archive;
}

bool startsWith(const QList<ConversationMessage>& messages, const QList<ConversationMessage>& prefix)
{
    return prefix.size() <= messages.size() && std::equal(prefix.begin(), prefix.end(), messages.begin());
}

// The stored sessions with the incoming ones reconciled in, newest first.
QList<AgentSession> combined(const QList<AgentSession>& stored, const QList<AgentSession>& incoming)
{
    QHash<QString, AgentSession> byID;
    for (const AgentSession& session : stored)
        byID.insert(session.id, session);
    for (const AgentSession& session : incoming) {
        const auto found = byID.find(session.id);
        if (found != byID.end())
            *found = ImportedSessionRepository::reconcile(*found, session);
        else
            byID.insert(session.id, session);
    }
    QList<AgentSession> sessions = byID.values();
    std::stable_sort(sessions.begin(), sessions.end(), [](const AgentSession& a, const AgentSession& b) {
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return a.id < b.id;
    });
    return sessions;
}

} // namespace

struct ImportedSessionRepository::State
{
    QMutex lock;
    // Absent until the first load or save; then the bytes last read or written, or nothing when
    // no file existed.
    std::optional<std::optional<QByteArray>> baseline;
};

ImportedSessionRepository::ImportedSessionRepository(QString filePath)
    : m_filePath(std::move(filePath)), m_state(std::make_shared<State>())
{}

std::optional<QByteArray> ImportedSessionRepository::readBytes() const
{
    const QByteArray path = QFile::encodeName(m_filePath);
    struct stat status
    {};
    if (::lstat(path.constData(), &status) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw std::system_error(errno, std::generic_category(), "lstat");
    }
    if (status.st_size > maximumFileBytes)
        throw Error(Error::Case::limitExceeded);
    // The writer's read refuses a link, a pipe or a file grown past the cap, so nothing here
    // can block start-up or read without bound.
    return DurableArchiveWriter::read(m_filePath, maximumFileBytes);
}

std::optional<ImportedSessionArchive> ImportedSessionRepository::load() const
{
    QMutexLocker locker(&m_state->lock);
    const std::optional<QByteArray> bytes = readBytes();
    std::optional<ImportedSessionArchive> archive;
    if (bytes)
        archive = decodeValid(*bytes);
    m_state->baseline = bytes;
    return archive;
}

void ImportedSessionRepository::validate(const ImportedSessionArchive& archive)
{
    if (archive.schemaVersion != 1)
        throw Error(Error::Case::unsupportedVersion);
    if (archive.sessions.size() > maximumSessions)
        throw Error(Error::Case::limitExceeded);
    qsizetype messages = 0;
    for (const AgentSession& session : archive.sessions)
        messages += session.messages.size();
    if (messages > maximumMessages)
        throw Error(Error::Case::limitExceeded);
    QSet<QString> ids;
    for (const AgentSession& session : archive.sessions) {
        if (ids.contains(session.id))
            throw Error(Error::Case::invalidArchive);
        ids.insert(session.id);
    }
    for (const AgentSession& session : archive.sessions) {
        bool valid = session.id.startsWith(QStringLiteral("import:")) && !session.title.trimmed().isEmpty() &&
                     !session.provider.rawValue().isEmpty() && !session.isDemo &&
                     session.phase == SessionPhase::unknown && std::isfinite(session.updatedAt);
        QSet<QString> messageIDs;
        for (const ConversationMessage& message : session.messages) {
            valid = valid && !message.id.isEmpty() && !messageIDs.contains(message.id) &&
                    std::isfinite(message.date);
            messageIDs.insert(message.id);
        }
        if (!valid)
            throw Error(Error::Case::invalidArchive);
    }
}

AgentSession ImportedSessionRepository::reconcile(const AgentSession& existing, const AgentSession& incoming)
{
    if (existing.provider.rawValue() != incoming.provider.rawValue())
        throw Error(Error::Case::snapshotConflict);
    if (existing.messages == incoming.messages)
        return incoming.updatedAt > existing.updatedAt ? incoming : existing;
    if (incoming.messages.size() > existing.messages.size() &&
        startsWith(incoming.messages, existing.messages)) {
        if (incoming.updatedAt >= existing.updatedAt)
            return incoming;
        throw Error(Error::Case::timestampRegression);
    }
    if (incoming.messages.size() < existing.messages.size() &&
        startsWith(existing.messages, incoming.messages))
        return existing;
    throw Error(Error::Case::snapshotConflict);
}

ImportedSessionArchive ImportedSessionRepository::merging(const ImportedConversationBatch& batch,
                                                          bool showingDemoData) const
{
    validate(ImportedSessionArchive{1, batch.sessions, false});
    // What the caller last loaded stays the baseline: a save of this result merges anew if the
    // file differs from it.
    const std::optional<QByteArray> bytes = readBytes();
    const ImportedSessionArchive stored = bytes ? decodeValid(*bytes) : ImportedSessionArchive{};
    ImportedSessionArchive merged{1, combined(stored.sessions, batch.sessions), showingDemoData};
    validate(merged);
    return merged;
}

QByteArray ImportedSessionRepository::encode(const ImportedSessionArchive& archive)
{
    std::optional<std::string> text;
    {
        Json sessions = Json::array();
        for (const AgentSession& session : archive.sessions) {
            Json object = encodeJson(session);
            if (session.steps.isEmpty() && !session.storedSteps.isEmpty())
                object["steps"] = storedList(session.storedSteps);
            if (session.artifacts.isEmpty() && !session.storedArtifacts.isEmpty())
                object["artifacts"] = storedList(session.storedArtifacts);
            sessions.push_back(std::move(object));
        }
        Json document = Json::object();
        document["schemaVersion"] = archive.schemaVersion;
        document["sessions"] = std::move(sessions);
        document["showingDemoData"] = archive.showingDemoData;
        // Past the limit nothing more is written: a file may hold millions of small values.
        text = dumpJson(document, 2, static_cast<std::size_t>(maximumFileBytes));
    }
    if (!text)
        throw Error(Error::Case::limitExceeded);
    return QByteArray(text->data(), static_cast<qsizetype>(text->size()));
}

void ImportedSessionRepository::save(const ImportedSessionArchive& archive)
{
    validate(archive);
    QMutexLocker locker(&m_state->lock);
    for (int attempt = 0;; ++attempt) {
        const std::optional<QByteArray> onDisk = readBytes();
        ImportedSessionArchive written = archive;
        if (onDisk && (!m_state->baseline || *m_state->baseline != onDisk)) {
            // Another writer's sessions are kept; a stored file that cannot be read is never
            // replaced.
            const ImportedSessionArchive stored = decodeValid(*onDisk);
            written.sessions = combined(stored.sessions, archive.sessions);
            validate(written);
        }
        const QByteArray bytes = encode(written);
        try {
            DurableArchiveWriter::write(bytes, m_filePath, DurableArchiveWriter::Expectation::bytes(onDisk));
            m_state->baseline = bytes;
            return;
        } catch (const ArchiveWriteError& error) {
            if (error.reason() != ArchiveWriteError::Case::changed || attempt > 0)
                throw;
        }
    }
}

} // namespace ferrolune
