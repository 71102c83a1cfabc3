#include "core/conversations/ImportedSessionRepository.h"

#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/json/JsonRecord.h"
#include "core/storage/DurableArchiveWriter.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <system_error>

namespace ferrolune {

namespace {

using Error = ImportedSessionRepositoryError;

ImportedSessionArchive decodeArchive(const QByteArray& bytes)
{
    Json document;
    try {
        document = parseJson(bytes);
    } catch (const JsonDecodeError&) {
        throw Error(Error::Case::invalidArchive);
    }
    std::int64_t version = 0;
    try {
        version = requiredField<std::int64_t>(document, "schemaVersion");
    } catch (const JsonDecodeError&) {
        throw Error(Error::Case::invalidArchive);
    }
    if (version != 1)
        throw Error(Error::Case::unsupportedVersion);
    try {
        ImportedSessionArchive archive;
        archive.schemaVersion = version;
        archive.sessions = requiredField<QList<AgentSession>>(document, "sessions");
        archive.showingDemoData = requiredField<bool>(document, "showingDemoData");
        return archive;
    } catch (const JsonDecodeError&) {
        throw Error(Error::Case::invalidArchive);
    }
}

bool startsWith(const QList<ConversationMessage>& messages, const QList<ConversationMessage>& prefix)
{
    return prefix.size() <= messages.size() && std::equal(prefix.begin(), prefix.end(), messages.begin());
}

} // namespace

std::optional<ImportedSessionArchive> ImportedSessionRepository::load() const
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
    const std::optional<QByteArray> bytes = DurableArchiveWriter::read(m_filePath, maximumFileBytes);
    if (!bytes)
        return std::nullopt;
    ImportedSessionArchive archive = decodeArchive(*bytes);
    validate(archive);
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
    const ImportedSessionArchive stored = load().value_or(ImportedSessionArchive{});
    QHash<QString, AgentSession> byID;
    for (const AgentSession& session : stored.sessions)
        byID.insert(session.id, session);
    for (const AgentSession& session : batch.sessions) {
        const auto found = byID.find(session.id);
        if (found != byID.end())
            *found = reconcile(*found, session);
        else
            byID.insert(session.id, session);
    }
    QList<AgentSession> sessions = byID.values();
    std::stable_sort(sessions.begin(), sessions.end(), [](const AgentSession& a, const AgentSession& b) {
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return a.id < b.id;
    });
    ImportedSessionArchive merged{1, std::move(sessions), showingDemoData};
    validate(merged);
    return merged;
}

QByteArray ImportedSessionRepository::encode(const ImportedSessionArchive& archive)
{
    Json document = Json::object();
    document["schemaVersion"] = archive.schemaVersion;
    document["sessions"] = encodeJson(archive.sessions);
    document["showingDemoData"] = archive.showingDemoData;
    const std::string text = dumpJson(document, 2);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void ImportedSessionRepository::save(const ImportedSessionArchive& archive)
{
    // A stored file that cannot be read is never replaced.
    (void)load();
    validate(archive);
    const QByteArray bytes = encode(archive);
    if (bytes.size() > maximumFileBytes)
        throw Error(Error::Case::limitExceeded);
    DurableArchiveWriter::write(bytes, m_filePath);
}

} // namespace ferrolune
