#include "core/sessions/jsonl/JsonlSessionReader.h"

#include "core/sessions/common/LocalDirectory.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFailures.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/jsonl/QwenManagedTitleProjection.h"

#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;
using Files = LocalDirectoryFiles;
using Managed = QwenManagedTitleProjection;

constexpr int projectListLimit = 200;
constexpr int sessionListLimit = 500;
constexpr qint64 logByteLimit = 131072;

// The managed-session title of a Qwen Code log. A log that is appended to while it is read
// changes under the projection's windows; it is projected once more, and after a second change
// keeps the title of its own lines rather than losing the session.
std::optional<Managed::Projection> projectedTitle(const QString& file, const QString& root)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return Managed::read(file, root);
        } catch (const LocalDirectoryError& error) {
            if (error.reason() != Case::unsupportedFormat)
                throw;
            if (attempt == 2)
                return std::nullopt;
        }
    }
}

// One read of one provider: its memo, its line scanner and what it needs of the provider.
struct LogStep
{
    const AgentProvider& provider;
    Instant now;
    FileMemo<JsonlLogFacts>& memo;
    JsonLineScanner scanner = JsonlLogFacts::lineScanner();

    // Everything of the session that the log alone decides.
    AgentSession prepared(const JsonlLogFacts& log, const QString& path, const QString& stem) const
    {
        AgentSession session;
        session.projectName = SessionText::lastPathComponent(*log.workingDirectory);
        session.id = Files::identifier(provider, path);
        session.title = log.titles.of(stem, session.projectName);
        session.provider = provider;
        // The file's name is the agent's own id of the session: its hooks name it so too.
        session.sourceSessionID = stem;
        return session.withWorkspace(log.workingDirectory, SessionText::systemHome());
    }

    // The facts of a log, from the memo while the file is the one they were taken from: an
    // unchanged log is looked at, not opened. Returns the identity the facts belong to.
    FileIdentity facts(const LocalDirectory& directory, const LocalDirectory::Entry& entry,
                       const QString& stem, JsonlLogFacts& found)
    {
        const QByteArray key = nativePath(entry.path);
        if (const auto seen = directory.regularFileIdentity(entry.name)) {
            if (const JsonlLogFacts* known = memo.find(key, *seen)) {
                found = *known;
                return *seen;
            }
        }
        const LocalFile file = directory.openFile(entry.name);
        const FileIdentity identity = file.identity();
        const QByteArray content = file.read(logByteLimit, true);
        found = JsonlLogFacts::parse(scanner, content, stem, provider);
        if (found.workingDirectory)
            found.session = prepared(found, entry.path, stem);
        if (provider == AgentProvider::qwenCode) {
            // Only a log whose head holds a header can be a managed session; the projection
            // reads that head window itself.
            const QByteArray head = identity.size <= logByteLimit ? content.left(Managed::windowSize)
                                                                  : file.readAt(0, Managed::windowSize);
            found.managed = Managed::mayHoldHeader(head);
        }
        memo.store(key, identity, found);
        return identity;
    }

    // The session of one log; nothing when the log describes none. `readWhole` tells whether
    // that answer stands for the whole log or only for the ends sampled of a larger one.
    std::optional<AgentSession> session(const LocalDirectory& directory, const LocalDirectory::Entry& entry,
                                        const std::optional<QString>& qwenRuntimeRoot, bool& readWhole)
    {
        const QString stem = QFileInfo(entry.path).completeBaseName();
        // A log not named by a session id is a subtask's record: no conversation of its own.
        readWhole = true;
        if (!SessionText::isUuid(stem))
            return std::nullopt;
        JsonlLogFacts log;
        const FileIdentity identity = facts(directory, entry, stem, log);
        readWhole = identity.size <= logByteLimit;
        std::optional<Managed::Projection> projection;
        if (log.managed && qwenRuntimeRoot)
            projection = projectedTitle(entry.path, *qwenRuntimeRoot);
        // A line that could not be read may have been the one holding the conversation.
        if (!log.session && log.unreadLines)
            throw LocalDirectoryError(Case::invalidSessionMetadata);
        if (!log.session)
            return std::nullopt;
        AgentSession session = std::move(*log.session);
        session.updatedAt = Files::updatedAt(identity, now);
        if (projection)
            session.title = projection->title.value_or(log.titles.unnamed(stem, session.projectName));
        return session;
    }
};

} // namespace

LocalDirectorySnapshot JsonlSessionReader::read(const AgentProvider& provider, Instant now) const
{
    const QStringList roots = directoryRoots().dataRoots(provider);
    if (roots.isEmpty())
        throw LocalDirectoryError(Case::missingData);
    FileMemoShelf<JsonlLogFacts>::Lease memo(m_memo, provider.rawValue());
    LogStep step{provider, now, *memo};
    LocalDirectorySnapshot snapshot;
    snapshot.readAt = now;
    LocalDirectoryFailures failures;
    int opened = 0;
    bool sawProjects = false;
    const auto exhausted = [&] {
        return snapshot.sessions.size() >= sessionLimit() || opened >= openedFileBudget;
    };

    for (const QString& root : roots) {
        const QString projectsPath = root + u"/projects"_s;
        if (!PosixFile::exists(projectsPath))
            continue;
        sawProjects = true;
        LocalDirectory projects = LocalDirectory::open(projectsPath);
        for (const LocalDirectory::Entry& project : projects.list(projectListLimit, snapshot.limited)) {
            if (!projects.holdsDirectory(project.name)) {
                ++snapshot.skippedFiles;
                continue;
            }
            auto sessions = projects.child(project.name);
            if (sessions && provider == AgentProvider::qwenCode)
                sessions = sessions->child(QByteArrayLiteral("chats"));
            if (!sessions)
                continue;
            for (const LocalDirectory::Entry& file : sessions->list(sessionListLimit, snapshot.limited)) {
                if (QFileInfo(file.path).suffix() != u"jsonl")
                    continue;
                if (exhausted()) {
                    snapshot.limited = true;
                    break;
                }
                ++opened;
                try {
                    bool readWhole = true;
                    const auto session = step.session(
                        *sessions, file,
                        provider == AgentProvider::qwenCode ? std::optional(root) : std::nullopt, readWhole);
                    if (session)
                        snapshot.sessions.append(*session);
                    else if (readWhole)
                        ++snapshot.emptyFiles;
                    else
                        ++snapshot.skippedFiles;
                } catch (...) {
                    ++snapshot.skippedFiles;
                    failures.insert(LocalDirectoryError::classify(std::current_exception()));
                }
            }
            if (exhausted()) {
                snapshot.limited = true;
                break;
            }
        }
    }
    if (!sawProjects)
        throw LocalDirectoryError(Case::missingData);
    // Logs that hold no conversation leave a read with nothing to list; a log that failed
    // fails a read that found nothing else.
    if (snapshot.sessions.isEmpty())
        failures.raise();

    QSet<QString> seen;
    snapshot.sessions.removeIf([&](const AgentSession& session) {
        if (seen.contains(session.id))
            return true;
        seen.insert(session.id);
        return false;
    });
    snapshot.sortNewestFirst();
    snapshot.retainMissingCachedSessionsOnPartialRead = true;
    return snapshot;
}

} // namespace ferrolune
