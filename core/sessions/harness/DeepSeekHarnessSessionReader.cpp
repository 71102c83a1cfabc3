// sessions/<--project-->/<session id>/session[.vN].jsonl[.zstd]. Logs are known by name and
// modification time only; never opened.
#include "core/sessions/harness/DeepSeekHarnessSessionReader.h"

#include "core/sessions/common/LocalDirectory.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFailures.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/LocalFile.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/SessionOrder.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/harness/DeepSeekHarnessCache.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;
using Files = LocalDirectoryFiles;
using Cache = DeepSeekHarnessCache;

constexpr int projectLimit = 256;
// Holds for one project directory, while candidateLimit holds for all projects together.
constexpr int sessionDirectoryLimit = 4096;
constexpr int candidateLimit = 4096;
constexpr int logLimit = 64;
// A session whose chosen log is of a higher generation is counted as skipped with
// unsupportedFormat, not listed.
constexpr int newestGeneration = 4;

// A session directory in which a log was recognised. The same id can occur more than once, from
// different project directories.
struct Candidate
{
    QString id;
    Instant activity = 0;
    int generation = 0;
};

bool isProjectDirectory(const QString& path)
{
    const QString name = SessionText::lastPathComponent(path);
    // Five characters leave at least one between the dashes: "--a--" passes, while "---" would
    // otherwise satisfy both the start and the end test. The file system is asked last.
    return SessionText::characterCount(name) >= 5 && name.startsWith(u"--") && name.endsWith(u"--") &&
           Files::isDirectory(path);
}

// The log of the highest generation; among equals the first by name.
std::optional<std::pair<QString, int>> chosenLog(const QStringList& entries)
{
    std::optional<std::pair<QString, int>> chosen;
    for (const QString& entry : entries) {
        const auto generation =
            DeepSeekHarnessSessionReader::logGeneration(SessionText::lastPathComponent(entry));
        // For session.jsonl, session.v2.jsonl and session.v2.jsonl.zstd in this order the
        // generations are 0, 2 and 2, and the strict comparison keeps the second.
        if (generation && (!chosen || *generation > chosen->second))
            chosen = {entry, *generation};
    }
    return chosen;
}

QString shortID(const QString& id)
{
    // Skips the eight characters of the prefix, which would otherwise be all the short id shows:
    // "session-12ab34cd-9" gives "12ab34cd".
    return id.startsWith(u"session-") ? id.mid(8, 8) : id.left(8);
}

// projection is null for a session without a usable cache; title, project name and time then come
// from the candidate alone.
AgentSession harnessSession(const Candidate& candidate, const DeepSeekHarnessProjection* projection,
                            Instant now)
{
    std::optional<QString> cwd;
    // Only an absolute path counts as a workspace; with any other the session goes under the
    // general project name.
    if (projection && projection->cwd && projection->cwd->startsWith(u'/'))
        cwd = projection->cwd;
    Instant updated = candidate.activity;
    if (projection) {
        for (const std::optional<Instant>& time : {projection->createdAt, projection->lastPromptAt}) {
            // Recorded times can only move the session forward, and one more than 300 past now is
            // ignored so that it cannot hold the session at the top. With activity 1000 and now
            // 1100, a prompt at 1050 gives 1050, while one at 1500 exceeds 1400 and changes
            // nothing.
            if (time && *time <= now + 300)
                updated = std::max(updated, *time);
        }
    }

    AgentSession session;
    session.id = DeepSeekHarnessSessionReader::sessionIDPrefix + candidate.id;
    session.projectName = cwd ? SessionText::lastPathComponent(*cwd) : u"DeepSeek Harness"_s;
    // The fallback title uses projectName, which therefore has to be set first.
    session.title = Files::label(projection ? projection->title : std::nullopt)
                        .value_or(SessionText::fallbackTitle(session.projectName, shortID(candidate.id)));
    session.provider = AgentProvider::deepSeekHarness;
    session.updatedAt = updated;
    return session.withWorkspace(cwd, SessionText::systemHome());
}

} // namespace

QSet<QString> DeepSeekHarnessSessionReader::archivedSessions(const QString& file) const
{
    if (!QFileInfo::exists(file))
        return {};
    FileMemoShelf<QSet<QString>>::Lease memo(m_archived, QString());
    try {
        // The file is opened even when the memo knows it, so lookup, read and store all use the
        // identity of the same open file; a hit saves the read and the decoding.
        const LocalFile opened = LocalFile::open(file);
        const QByteArray key = nativePath(file);
        if (const QSet<QString>* known = memo->find(key, opened.identity()))
            return *known;
        // Bytes that are no workspace file decode to an empty set, which is remembered as well; a
        // failed open or read is not.
        QSet<QString> archived = Cache::decodeArchived(opened.read(Cache::fileLimit, false));
        memo->store(key, opened.identity(), archived);
        return archived;
    } catch (const std::exception&) {
        // Unreadable: as if nothing were archived.
        return {};
    }
}

// "session.v3.jsonl.zstd" loses "session", then ".v", then the digit run "3", and the remaining
// ".jsonl.zstd" is accepted, giving 3. "session.jsonl" has no version part and gives 0.
std::optional<int> DeepSeekHarnessSessionReader::logGeneration(const QString& name)
{
    if (!name.startsWith(u"session"))
        return std::nullopt;
    QStringView rest = QStringView(name).mid(7);
    int generation = 0;
    if (rest.startsWith(u".v")) {
        rest = rest.mid(2);
        qsizetype digits = 0;
        while (digits < rest.size() && rest.at(digits) >= u'0' && rest.at(digits) <= u'9')
            ++digits;
        const QStringView run = rest.left(digits);
        // Leading zeros are refused, so "v03" is no log name while "v0" is. At most four digits
        // keep toInt within range.
        if (digits < 1 || digits > 4 || (digits > 1 && run.startsWith(u'0')))
            return std::nullopt;
        generation = run.toInt();
        rest = rest.mid(digits);
    }
    // The whole remainder has to match, which turns away names such as "session.jsonl.bak" or
    // "session2.jsonl".
    if (rest == u".jsonl" || rest == u".jsonl.zstd")
        return generation;
    return std::nullopt;
}

LocalDirectorySnapshot DeepSeekHarnessSessionReader::read(const AgentProvider& provider, Instant now) const
{
    const QStringList roots = directoryRoots().dataRoots(provider);
    if (roots.isEmpty())
        throw LocalDirectoryError(Case::missingData);
    // Only the first root is read; further ones are not looked at.
    const QString& root = roots.first();
    // Whether anything is there follows links; the root itself is then held to the link rule.
    if (!QFileInfo::exists(root + u"/sessions"_s))
        throw LocalDirectoryError(Case::missingData);
    Files::validate(root, true);
    const QSet<QString> archived = archivedSessions(root + u"/storages/workspace.json"_s);

    LocalDirectorySnapshot snapshot;
    snapshot.readAt = now;
    LocalDirectoryFailures failures;
    const auto skip = [&](Case reason) {
        failures.insert(reason);
        ++snapshot.skippedFiles;
    };

    QList<Candidate> candidates;
    for (const QString& project : Files::children(root + u"/sessions"_s, projectLimit, snapshot.limited)) {
        if (!isProjectDirectory(project))
            continue;
        for (const QString& directory : Files::children(project, sessionDirectoryLimit, snapshot.limited)) {
            // Leaves only this project's loop; a later project stops at the same test on its first
            // directory.
            if (candidates.size() >= candidateLimit) {
                snapshot.limited = true;
                break;
            }
            const QString id = SessionText::lastPathComponent(directory);
            if (!Cache::validID(id) || !Files::isDirectory(directory))
                continue;
            try {
                // Kept apart from snapshot.limited: a cut list of logs may affect which log is
                // chosen, but does not mark the snapshot.
                bool logsCut = false;
                const auto log = chosenLog(Files::children(directory, logLimit, logsCut));
                // A directory without a recognised log is passed over and counted nowhere.
                if (log)
                    candidates.append({id, Files::updatedAt(log->first, now), log->second});
            } catch (...) {
                skip(LocalDirectoryError::classify(std::current_exception()));
            }
        }
    }

    QHash<QString, DeepSeekHarnessProjection> projections;
    QSet<QString> childIDs;
    const QString caches = root + u"/storages/session_projcache/sessions/"_s;
    std::optional<LocalDirectory> cacheFolder;
    try {
        cacheFolder = LocalDirectory::open(caches);
    } catch (const std::exception&) {
        // Each cache is then tried by its path, and fails alone.
    }
    // The stored value is itself optional, so a file found to be no cache file is remembered too
    // and not decoded again while it stays the same.
    FileMemoShelf<std::optional<DeepSeekHarnessProjection>>::Lease memo(m_projections, QString());
    // An unchanged cache is looked at through its folder, not opened.
    const auto projectionOf = [&](const QString& id) {
        const QString path = caches + id + u".json"_s;
        if (!cacheFolder)
            return Cache::projection(path);
        // Loses nothing, because candidates hold only ids that passed validID and are therefore
        // ASCII.
        const QByteArray name = id.toLatin1() + ".json";
        const QByteArray key = nativePath(path);
        if (const auto seen = cacheFolder->regularFileIdentity(name)) {
            if (const auto* known = memo->find(key, *seen))
                return *known;
        }
        const LocalFile file = cacheFolder->openFile(name);
        std::optional<DeepSeekHarnessProjection> projection =
            Cache::decodeProjection(file.read(Cache::fileLimit, false));
        // Stored under the identity of the opened file, not the one seen before, so that it
        // matches the bytes decoded.
        memo->store(key, file.identity(), projection);
        return projection;
    };
    // All projections are loaded before any session is listed, because a sub-agent's parent may
    // come later in the list than the sub-agent itself.
    for (const Candidate& candidate : std::as_const(candidates)) {
        // Without a usable cache the session is listed from its log alone.
        std::optional<DeepSeekHarnessProjection> projection;
        try {
            projection = projectionOf(candidate.id);
        } catch (const std::exception&) {
        }
        if (!projection)
            continue;
        // Archived sessions contribute their children as well, so those stay hidden along with
        // their parent.
        childIDs.unite(QSet<QString>(projection->childIDs.cbegin(), projection->childIDs.cend()));
        projections.insert(candidate.id, *projection);
    }

    // Puts the newest copy of each id first for the pass below; copies of equal activity keep the
    // order in which they were found.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& left, const Candidate& right) {
        return left.activity > right.activity;
    });
    // The same session in two project directories is one session: the newest copy stands.
    QSet<QString> seen;
    for (const Candidate& candidate : std::as_const(candidates)) {
        if (seen.contains(candidate.id))
            continue;
        // Marked before the tests below, so that an older copy does not take the place of a newest
        // copy that is archived, blank or of an unsupported generation.
        seen.insert(candidate.id);
        const auto projection = projections.constFind(candidate.id);
        const DeepSeekHarnessProjection* known = projection != projections.cend() ? &*projection : nullptr;
        if (archived.contains(candidate.id))
            continue;
        // A sub-agent's record or a session left blank: read, and no conversation of its own.
        if (childIDs.contains(candidate.id) || (known && known->blank)) {
            ++snapshot.emptyFiles;
            continue;
        }
        // Tested after the archive and blank checks, so sessions that would not be listed anyway
        // do not count as unsupported.
        if (candidate.generation > newestGeneration) {
            skip(Case::unsupportedFormat);
            continue;
        }
        // Reached only by a session that would be listed, so limited is set when one is really
        // left out. The cut goes by log activity, not by the times in the caches.
        if (snapshot.sessions.size() >= sessionLimit()) {
            snapshot.limited = true;
            break;
        }
        snapshot.sessions.append(harnessSession(candidate, known, now));
    }
    // Once a session is listed, failures show only in skippedFiles.
    if (snapshot.sessions.isEmpty())
        failures.raise();
    // Sorted again because harnessSession may have moved updatedAt past the log activity that
    // ordered the candidates.
    std::stable_sort(snapshot.sessions.begin(), snapshot.sessions.end(), newerThenByID);
    return snapshot;
}

} // namespace ferrolune
