#include "core/conversations/ImportedSessionRepository.h"

#include "core/conversations/ImportedSessionArchiveReader.h"
#include "core/conversations/ImportedSessionArchiveWriter.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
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
#include <utility>

namespace ferrolune {

namespace {

using Error = ImportedSessionRepositoryError;

ImportedSessionArchive decodeValid(const QByteArray& bytes, ImportedArchiveKeptMembers* kept)
{
    ImportedSessionArchive archive = ImportedSessionArchiveReader::decode(bytes, kept);
    ImportedSessionRepository::validate(archive);
    return archive;
}

bool startsWith(const QList<ConversationMessage>& messages, const QList<ConversationMessage>& prefix)
{
    return prefix.size() <= messages.size() && std::equal(prefix.begin(), prefix.end(), messages.begin());
}

template <typename Part> void shareIfEqual(Part& kept, const Part& incoming)
{
    if (!kept.isSharedWith(incoming) && kept == incoming)
        kept = incoming;
}

// The session reconcile keeps, holding the incoming copy's values wherever the two are equal:
// the caller holds that copy already, so no second decoded copy of a long text stays alive.
AgentSession reconciled(const AgentSession& stored, const AgentSession& incoming)
{
    AgentSession kept = ImportedSessionRepository::reconcile(stored, incoming);
    // Unless the incoming copy was kept, its messages begin the kept ones unchanged.
    if (!kept.messages.isSharedWith(incoming.messages) && !incoming.messages.isEmpty())
        std::copy(incoming.messages.begin(), incoming.messages.end(), kept.messages.begin());
    shareIfEqual(kept.title, incoming.title);
    shareIfEqual(kept.projectName, incoming.projectName);
    shareIfEqual(kept.summary, incoming.summary);
    shareIfEqual(kept.steps, incoming.steps);
    shareIfEqual(kept.artifacts, incoming.artifacts);
    shareIfEqual(kept.storedSteps, incoming.storedSteps);
    shareIfEqual(kept.storedArtifacts, incoming.storedArtifacts);
    return kept;
}

// The stored sessions with the incoming ones reconciled in, newest first. Of two equal copies the
// incoming one stays: the caller holds it already, and the other can go.
QList<AgentSession> combined(const QList<AgentSession>& stored, const QList<AgentSession>& incoming)
{
    QHash<QString, AgentSession> byID;
    for (const AgentSession& session : stored)
        byID.insert(session.id, session);
    for (const AgentSession& session : incoming) {
        const auto found = byID.find(session.id);
        if (found == byID.end())
            byID.insert(session.id, session);
        else if (*found == session)
            *found = session;
        else
            *found = reconciled(*found, session);
    }
    QList<AgentSession> sessions = byID.values();
    std::stable_sort(sessions.begin(), sessions.end(), [](const AgentSession& a, const AgentSession& b) {
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return a.id < b.id;
    });
    return sessions;
}

// What the file gets back of two copies' kept members when `written` merges the sessions of the
// file on disk (`theirs`) with this copy's (`mine`). The document's members of both are kept;
// where both have a key, the file on disk, written last, wins. A session's own members, and those
// of its messages, come with the copy of it the merge kept (theirs when both copies are equal),
// and the other copy's are added under the keys that one lacks.
ImportedArchiveKeptMembers keptOfMerge(const QList<AgentSession>& written, const QList<AgentSession>& theirs,
                                       const ImportedArchiveKeptMembers& theirsKept,
                                       const QList<AgentSession>& mine,
                                       const ImportedArchiveKeptMembers& mineKept)
{
    using Kept = ImportedArchiveKeptMembers;
    QHash<QString, const AgentSession*> theirsByID;
    for (const AgentSession& session : theirs)
        theirsByID.insert(session.id, &session);
    QSet<QString> mineIDs;
    for (const AgentSession& session : mine)
        mineIDs.insert(session.id);
    Kept result;
    result.document = Kept::united(theirsKept.document, mineKept.document);
    for (const AgentSession& session : written) {
        const AgentSession* their = theirsByID.value(session.id);
        const bool theirsWin = their && (!mineIDs.contains(session.id) || *their == session);
        const Kept& first = theirsWin ? theirsKept : mineKept;
        const Kept& second = theirsWin ? mineKept : theirsKept;
        const Kept::Members members =
            Kept::united(first.sessions.value(session.id), second.sessions.value(session.id));
        if (!members.isEmpty())
            result.sessions.insert(session.id, members);
        const QHash<QString, Kept::Members> firstMessages = first.messages.value(session.id);
        const QHash<QString, Kept::Members> secondMessages = second.messages.value(session.id);
        QHash<QString, Kept::Members> messages;
        for (const ConversationMessage& message : session.messages) {
            const Kept::Members united =
                Kept::united(firstMessages.value(message.id), secondMessages.value(message.id));
            if (!united.isEmpty())
                messages.insert(message.id, united);
        }
        if (!messages.isEmpty())
            result.messages.emplace(session.id, std::move(messages));
    }
    return result;
}

} // namespace

// This copy's sessions united with a file on disk: the file's digest (nothing when there is none),
// the sessions and what the files taken in held that their values leave out.
struct ImportedSessionRepository::TakenIn
{
    std::optional<QByteArray> digest;
    QList<AgentSession> sessions;
    ImportedArchiveKeptMembers kept;
};

struct ImportedSessionRepository::State
{
    QMutex lock;
    // Absent until the first load, merge or save; then the digest of the file whose sessions
    // `sessions` holds (the bytes last read or written), or nothing when no file existed.
    std::optional<std::optional<QByteArray>> baseline;
    // What the files taken in held that their values leave out.
    ImportedArchiveKeptMembers kept;
    // This copy's sessions: those of the files it loaded, merged in and saved. Every save writes
    // them with its change, so a session only this copy holds outlives another writer's file.
    QList<AgentSession> sessions;
    // What merging() took in of a file another writer changed, for the save that follows, so that
    // the file is decoded once; this copy's only once a save gets as far as writing it.
    std::optional<TakenIn> pending;
};

ImportedSessionRepository::ImportedSessionRepository(QString filePath)
    : m_filePath(std::move(filePath)), m_state(std::make_shared<State>())
{}

namespace {

// Whether a file is at `filePath`; one past the cap is refused before anything reads it.
bool presentWithinCap(const QString& filePath)
{
    const QByteArray path = QFile::encodeName(filePath);
    struct stat status
    {};
    if (::lstat(path.constData(), &status) != 0) {
        if (errno == ENOENT)
            return false;
        throw std::system_error(errno, std::generic_category(), "lstat");
    }
    if (status.st_size > ImportedSessionRepository::maximumFileBytes)
        throw Error(Error::Case::limitExceeded);
    return true;
}

} // namespace

// The writer's reads refuse a link, a pipe or a file grown past the cap, so nothing here can
// block start-up or read without bound.
std::optional<QByteArray> ImportedSessionRepository::readBytes() const
{
    if (!presentWithinCap(m_filePath))
        return std::nullopt;
    return DurableArchiveWriter::read(m_filePath, maximumFileBytes);
}

std::optional<QByteArray> ImportedSessionRepository::readDigest() const
{
    if (!presentWithinCap(m_filePath))
        return std::nullopt;
    return DurableArchiveWriter::readDigest(m_filePath, maximumFileBytes);
}

std::optional<ImportedSessionArchive>
ImportedSessionRepository::readArchive(ImportedArchiveKeptMembers* kept) const
{
    const std::optional<QByteArray> bytes = readBytes();
    if (!bytes)
        return std::nullopt;
    return decodeValid(*bytes, kept);
}

std::optional<ImportedSessionArchive> ImportedSessionRepository::load() const
{
    QMutexLocker locker(&m_state->lock);
    m_state->pending.reset();
    const std::optional<QByteArray> bytes = readBytes();
    std::optional<ImportedSessionArchive> archive;
    ImportedArchiveKeptMembers kept;
    if (bytes)
        archive = decodeValid(*bytes, &kept);
    m_state->baseline = bytes ? std::optional(DurableArchiveWriter::digest(*bytes)) : std::nullopt;
    m_state->kept = std::move(kept);
    m_state->sessions = archive ? archive->sessions : QList<AgentSession>{};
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

ImportedSessionRepository::TakenIn ImportedSessionRepository::takeIn() const
{
    // Only the digest is read here: the file is read whole only when it changed.
    std::optional<QByteArray> onDisk = readDigest();
    std::optional<TakenIn> pending = std::exchange(m_state->pending, std::nullopt);
    if (m_state->baseline && *m_state->baseline == onDisk)
        return {std::move(onDisk), m_state->sessions, m_state->kept};
    if (pending && pending->digest == onDisk)
        return std::move(*pending);
    if (!onDisk)
        return {std::nullopt, m_state->sessions, m_state->kept};
    // Decoded once: the sessions that stay are shared with the union from here on.
    ImportedArchiveKeptMembers theirsKept;
    const QList<AgentSession> theirs = readArchive(&theirsKept).value_or(ImportedSessionArchive{}).sessions;
    QList<AgentSession> sessions = combined(theirs, m_state->sessions);
    validate(ImportedSessionArchive{1, sessions, false});
    ImportedArchiveKeptMembers kept =
        keptOfMerge(sessions, theirs, theirsKept, m_state->sessions, m_state->kept);
    return {std::move(onDisk), std::move(sessions), std::move(kept)};
}

ImportedSessionArchive ImportedSessionRepository::merging(const ImportedConversationBatch& batch,
                                                          bool showingDemoData) const
{
    validate(ImportedSessionArchive{1, batch.sessions, false});
    QMutexLocker locker(&m_state->lock);
    TakenIn in = takeIn();
    ImportedSessionArchive merged{1, combined(in.sessions, batch.sessions), showingDemoData};
    validate(merged);
    m_state->pending = std::move(in);
    return merged;
}

QByteArray ImportedSessionRepository::encode(const ImportedSessionArchive& archive,
                                             const ImportedArchiveKeptMembers& kept)
{
    std::optional<QByteArray> text = ImportedSessionArchiveWriter::write(archive, kept, maximumFileBytes);
    if (!text)
        throw Error(Error::Case::limitExceeded);
    return std::move(*text);
}

ImportedSessionArchive ImportedSessionRepository::save(const ImportedSessionArchive& archive)
{
    return write(archive);
}

ImportedSessionArchive ImportedSessionRepository::saveListed(ImportedSessionArchive archive,
                                                             QList<AgentSession>& listed)
{
    // The caller's list is this copy's sessions, which the repository holds as well.
    listed = {};
    try {
        ImportedSessionArchive written = write(std::move(archive));
        listed = written.sessions;
        return written;
    } catch (...) {
        QMutexLocker locker(&m_state->lock);
        listed = m_state->sessions;
        throw;
    }
}

ImportedSessionArchive ImportedSessionRepository::write(ImportedSessionArchive archive)
{
    validate(archive);
    QMutexLocker locker(&m_state->lock);
    for (int attempt = 0;; ++attempt) {
        TakenIn in = takeIn();
        ImportedSessionArchive written{1, combined(in.sessions, archive.sessions), archive.showingDemoData};
        validate(written);
        const auto layout = ImportedSessionArchiveWriter::layout(written, in.kept, maximumFileBytes);
        if (!layout)
            throw Error(Error::Case::limitExceeded);
        // Nothing is refused from here on. This copy takes the file in, and what the merge replaced
        // of its sessions and of the archive goes before the text is built: the caller that handed
        // its copy over holds no value twice while it is written.
        m_state->baseline = in.digest;
        m_state->sessions = std::move(in.sessions);
        m_state->kept = std::move(in.kept);
        archive.sessions = written.sessions;
        const QByteArray text = ImportedSessionArchiveWriter::write(written, m_state->kept, *layout);
        try {
            DurableArchiveWriter::write(text, m_filePath,
                                        DurableArchiveWriter::Expectation::digest(in.digest));
            m_state->baseline = DurableArchiveWriter::digest(text);
            m_state->sessions = written.sessions;
            return written;
        } catch (const ArchiveWriteError& error) {
            // The writer's failing call left its cause.
            const int cause = errno;
            if (error.reason() == ArchiveWriteError::Case::unavailable &&
                (cause == ENOSPC || cause == EDQUOT))
                throw std::system_error(cause, std::generic_category(), "write");
            if (error.reason() != ArchiveWriteError::Case::changed || attempt > 0)
                throw;
        }
    }
}

} // namespace ferrolune
