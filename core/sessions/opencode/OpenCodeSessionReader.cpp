// Which OpenCode store a read takes (the database OPENCODE_DB names, both databases of the data
// root merged, or the session files), and the merge.
#include "core/sessions/opencode/OpenCodeSessionReader.h"

#include "core/sessions/common/LocalDirectory.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFailures.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/LocalFile.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/opencode/OpenCodeSessionRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;
using Files = LocalDirectoryFiles;

constexpr qint64 sessionFileLimit = 262144;

// The override database must be reached without links, and exist.
void checkOverride(const QString& database)
{
    if (PosixFile::passesThroughLink(database))
        throw LocalDirectoryError(Case::unsafePath);
    struct stat status
    {};
    // Only ENOENT is named missing data here; other reasons for a failed lstat keep their own
    // meaning through fromErrno().
    if (::lstat(nativePath(database).constData(), &status) != 0)
        throw LocalDirectoryError(errno == ENOENT ? Case::missingData
                                                  : LocalDirectoryError::fromErrno(errno));
}

} // namespace

LocalDirectorySnapshot OpenCodeSessionReader::read(const AgentProvider& provider, Instant now) const
{
    // An override replaces the data roots altogether: when it fails, the error leaves this method
    // and the roots are not tried.
    if (const auto database = directoryRoots().openCodeDatabaseOverride()) {
        checkOverride(*database);
        LocalDirectorySnapshot snapshot = OpenCodeSessionRecords::openCodeDatabase(
            *database, directoryRoots().databaseCopyRoot(), sessionLimit(), now);
        snapshot.retainMissingCachedSessionsOnPartialRead = false;
        return snapshot;
    }
    const QStringList roots = directoryRoots().dataRoots(provider);
    if (roots.isEmpty())
        throw LocalDirectoryError(Case::missingData);
    // Only the first root is read, even when the provider has several.
    return readOpenCode(roots.first(), now);
}

LocalDirectorySnapshot OpenCodeSessionReader::readOpenCode(const QString& root, Instant now) const
{
    QStringList databases;
    // The order matters to the merge below: on equal times the session of the first database
    // stays.
    for (const QString& name : {u"opencode-v2.db"_s, u"opencode.db"_s}) {
        if (PosixFile::exists(root + u'/' + name))
            databases.append(root + u'/' + name);
    }
    // Session files count only when neither database exists. A database that exists but cannot be
    // read ends the read with its error.
    if (databases.isEmpty())
        return openCodeDirectories(root, now);

    LocalDirectorySnapshot merged;
    merged.readAt = now;
    QHash<QString, AgentSession> byID;
    QStringList order;
    for (const QString& database : databases) {
        const LocalDirectorySnapshot snapshot = OpenCodeSessionRecords::openCodeDatabase(
            database, directoryRoots().databaseCopyRoot(), sessionLimit(), now);
        merged.skippedFiles += snapshot.skippedFiles;
        merged.limited = merged.limited || snapshot.limited;
        for (const AgentSession& session : snapshot.sessions) {
            // The newer record of an ID wins, and a tie keeps the one already held. With time 100
            // in the first database and 120 in the second, the second replaces it; with 120 in
            // both, the first stays. A replaced session keeps its place in `order`, which takes
            // each ID once.
            const auto found = byID.constFind(session.id);
            if (found == byID.cend())
                order.append(session.id);
            else if (found->updatedAt >= session.updatedAt)
                continue;
            byID.insert(session.id, session);
        }
    }
    // QHash has no defined order, so the list is rebuilt from `order`. Sorting comes before
    // keepFirst() so that the limit, applied across both databases, cuts the oldest sessions.
    for (const QString& id : order)
        merged.sessions.append(byID.value(id));
    merged.sortNewestFirst();
    merged.keepFirst(sessionLimit());
    return merged;
}

LocalDirectorySnapshot OpenCodeSessionReader::openCodeDirectories(const QString& root, Instant now) const
{
    constexpr int fileBudget = 500;
    const QString directory = root + u"/storage/session"_s;
    if (!PosixFile::exists(directory))
        throw LocalDirectoryError(Case::missingData);
    LocalDirectorySnapshot snapshot;
    snapshot.readAt = now;
    LocalDirectoryFailures failures;
    JsonLineScanner scanner = OpenCodeSessionFile::scanner();
    FileMemoShelf<OpenCodeSessionFile>::Lease memo(m_files, QString());
    // An unchanged file is looked at through its folder, not opened; only a new or changed
    // one is opened, read and scanned.
    const auto facts = [&](const LocalDirectory& folder, const LocalDirectory::Entry& entry) {
        const QByteArray key = nativePath(entry.path);
        if (const auto seen = folder.regularFileIdentity(entry.name)) {
            if (const OpenCodeSessionFile* known = memo->find(key, *seen))
                return *known;
        }
        // A failure to open, read or decode leaves by exception before store(), so no facts are
        // kept for such a file.
        const LocalFile opened = folder.openFile(entry.name);
        const QByteArray content = opened.read(sessionFileLimit, false);
        // The view points into `content`, which therefore has to stay alive and unchanged until
        // decode() returns.
        OpenCodeSessionFile decoded = OpenCodeSessionFile::decode(
            std::string_view(content.constData(), static_cast<std::size_t>(content.size())), scanner);
        // Stored under the identity of the file that was opened, not the one looked up before,
        // because the file may have been replaced between the two steps.
        memo->store(key, opened.identity(), decoded);
        return decoded;
    };
    int examined = 0;
    // Two bounds end the scan: sessions gained and files tried. Files that fail count in
    // `examined` too, so 500 unreadable ones stop it without a single session.
    const auto exhausted = [&] {
        return snapshot.sessions.size() >= sessionLimit() || examined >= fileBudget;
    };
    bool stopped = false;
    snapshot.sessions.reserve(std::min(sessionLimit(), fileBudget));
    LocalDirectory projects = LocalDirectory::open(directory);
    for (const LocalDirectory::Entry& project : projects.list(200, snapshot.limited)) {
        if (!projects.holdsDirectory(project.name))
            continue;
        std::optional<LocalDirectory> folder = projects.child(project.name);
        if (!folder)
            continue;
        for (const LocalDirectory::Entry& file : folder->list(500, snapshot.limited)) {
            const QString extension = QFileInfo(file.path).suffix();
            if (extension != u"json" && extension != u"jsonl")
                continue;
            if (exhausted()) {
                // The break leaves only this folder's loop; the flag carries the stop to the loop
                // over projects.
                stopped = true;
                break;
            }
            ++examined;
            try {
                snapshot.sessions.append(OpenCodeSessionRecords::openCodeJSON(facts(*folder, file), now));
            } catch (...) {
                ++snapshot.skippedFiles;
                failures.insert(LocalDirectoryError::classify(std::current_exception()));
            }
        }
        // Reaching a bound with the last file of a folder also marks the snapshot limited, and the
        // remaining folders are not opened.
        if (stopped || exhausted()) {
            snapshot.limited = true;
            break;
        }
    }
    // A file's failure is held back until here. One session is enough for a snapshot, with the
    // failed files counted in skippedFiles; with none, the collected failures decide what is
    // raised.
    if (snapshot.sessions.isEmpty())
        failures.raise();
    snapshot.sortNewestFirst();
    return snapshot;
}

} // namespace ferrolune
