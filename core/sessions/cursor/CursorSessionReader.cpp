/*
 * Turns the composer rows of a `state.vscdb` SQLite database into a snapshot of sessions. `read`
 * locates the file under the provider's first data root, and `cursorDatabase` queries it inside
 * the callback of `ReadOnlySQLite::read`. `composerQuery` brings either table layout to the same
 * four columns and ranks plausible rows first, so that the row cap cuts the least useful ones. The
 * loop then checks each row again, drops duplicates by `composerKey` and builds the sessions,
 * which are sorted at the end.
 */
#include "core/sessions/cursor/CursorSessionReader.h"

#include "core/json/Utf8Text.h"
#include "core/localization/LuneL.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/ReadOnlySQLite.h"
#include "core/sessions/common/SQLiteStatement.h"
#include "core/sessions/common/SessionText.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

constexpr int rowCap = 1000;

QByteArray composerQuery(bool headers)
{
    const QByteArray limit = headers ? "262144" : "4194304";
    // The validity test has to come first, because extracting from malformed JSON raises an error
    // that would abort the whole query; CASE evaluates its THEN branch only once the test has
    // passed.
    const QByteArray valid = "CASE WHEN length(value)<" + limit +
                             " AND json_valid(value) THEN json_type(value)='object' ELSE 0 END";
    // A missing name yields the placeholder, but a name of JSON null has json_type 'null',
    // extracts as SQL NULL and so fails the text test in `looksValid`.
    const QByteArray title = "CASE WHEN " + valid +
                             " THEN CASE WHEN json_type(value,'$.name') IS NULL THEN '" +
                             u"未命名对话"_s.toUtf8() + "' ELSE json_extract(value,'$.name') END END";
    // Without isDraft the comparison yields NULL, which the COALESCE in `source` turns into 0;
    // otherwise such a row would fail the WHERE and disappear.
    const QByteArray draft = "CASE WHEN " + valid + " THEN json_type(value,'$.isDraft')='true' ELSE 0 END";
    const QByteArray stamp =
        "COALESCE(json_extract(value,'$.lastUpdatedAt'),json_extract(value,'$.createdAt'))";
    // The key prefix `composerData:` is 13 characters long, so the id starts at position 14. That
    // layout yields no project.
    const QByteArray source =
        headers ? "SELECT composerId AS id, " + title + " AS title, CASE WHEN " + valid +
                      " THEN json_extract(value,'$.workspaceIdentifier.uri.fsPath') END AS project, "
                      "COALESCE(lastUpdatedAt, CASE WHEN " +
                      valid + " THEN " + stamp + " END) AS stamp FROM composerHeaders WHERE COALESCE(" +
                      draft + ",0)=0"
                : "SELECT substr(key,14) AS id, " + title + " AS title, NULL AS project, CASE WHEN " + valid +
                      " THEN " + stamp +
                      " END AS stamp FROM cursorDiskKV WHERE key GLOB 'composerData:*' AND COALESCE(" +
                      draft + ",0)=0";
    const QByteArray bare = "CASE WHEN substr(id,1,3)='bc-' THEN substr(id,4) ELSE id END";
    const QByteArray plausible = "typeof(stamp) IN ('integer','real') AND stamp>0 AND stamp<=?";
    // Approximates the UUID test in SQL: 36 characters with hyphens at 9, 14, 19 and 24, and 32
    // left without hyphens, which proves there are no others.
    const QByteArray looksValid =
        plausible + " AND typeof(id)='text' AND length(" + bare + ")=36 AND substr(" + bare +
        ",9,1)='-' AND substr(" + bare + ",14,1)='-' AND substr(" + bare + ",19,1)='-' AND substr(" + bare +
        ",24,1)='-' AND length(replace(" + bare + ",'-',''))=32 AND lower(replace(" + bare +
        ",'-','')) NOT GLOB '*[^0-9a-f]*' AND typeof(title)='text' AND length(trim(title))>0";
    // Ranks rows instead of filtering them, so rejects can still be counted but do not push good
    // rows out of the limit. `plausible` occurs twice here, which makes its bounds parameters 1
    // and 2 and the limit parameter 3.
    return "SELECT id, title, project, stamp FROM (" + source + ") ORDER BY CASE WHEN " + looksValid +
           " THEN 1 ELSE 0 END DESC, CASE WHEN " + plausible +
           " THEN stamp END DESC, lower(id) ASC, id ASC, title ASC LIMIT ?";
}

// The de-duplication key of a composer id: its "bc-" prefix and the UUID in lower case.
std::optional<QString> composerKey(const QString& id)
{
    // The prefix stays in the key, so the same UUID with and without "bc-" gives two
    // conversations, while spellings that differ in letter case give one.
    const bool background = id.startsWith(u"bc-");
    const QString bare = background ? id.mid(3) : id;
    if (!SessionText::isUuid(bare))
        return std::nullopt;
    return (background ? u"bc-"_s : QString()) + bare.toLower();
}

} // namespace

LocalDirectorySnapshot CursorSessionReader::read(const AgentProvider& provider, Instant now) const
{
    const QStringList roots = directoryRoots().dataRoots(provider);
    if (roots.isEmpty())
        throw LocalDirectoryError(Case::missingData);
    const QString database = roots.first() + u"/state.vscdb"_s;
    if (!PosixFile::exists(database))
        throw LocalDirectoryError(Case::missingData);
    return cursorDatabase(database, now);
}

LocalDirectorySnapshot CursorSessionReader::cursorDatabase(const QString& database, Instant now) const
{
    return ReadOnlySQLite::read(database, directoryRoots().databaseCopyRoot(), [&](sqlite3* handle) {
        const QSet<QString> tables =
            SQLiteStatement::names(handle, "SELECT name FROM sqlite_master WHERE type='table' AND name IN "
                                           "('composerHeaders','cursorDiskKV')");
        if (tables.isEmpty())
            throw LocalDirectoryError(Case::unsupportedFormat);
        const bool headers = tables.contains(u"composerHeaders"_s);

        // Stamps are in milliseconds, and up to 300 seconds ahead of `now` is accepted: at Unix
        // time 1000 the bound is 1300000.
        const double bound = (unixFromInstant(now) + 300) * 1000;
        SQLiteStatement rows(handle, composerQuery(headers));
        rows.bindDouble(1, bound);
        rows.bindDouble(2, bound);
        rows.bindInt(3, rowCap + 1);

        LocalDirectorySnapshot snapshot;
        snapshot.readAt = now;
        snapshot.retainMissingCachedSessionsOnPartialRead = !headers;
        QSet<QString> seen;
        int counted = 0;
        while (rows.step()) {
            // Reached only when a row beyond the cap was fetched, so exactly 1000 rows do not set
            // `limited` here.
            if (counted == rowCap) {
                snapshot.limited = true;
                break;
            }
            ++counted;
            const auto idText = rows.text(0, 8192);
            const auto titleText = rows.text(1, 8192);
            const QString id = idText ? decodeUtf8(*idText) : QString();
            const auto key = idText ? composerKey(id) : std::nullopt;
            const auto title = titleText ? LocalDirectoryFiles::label(decodeUtf8(*titleText)) : std::nullopt;
            const int stampType = rows.columnType(3);
            const double stamp = rows.number(3);
            if (!key || !title || (stampType != SQLITE_INTEGER && stampType != SQLITE_FLOAT) ||
                !std::isfinite(stamp) || !(stamp > 0) || !(instantFromUnix(stamp / 1000) <= now + 300)) {
                ++snapshot.skippedFiles;
                continue;
            }
            // Valid-looking rows arrive newest first, so the latest copy of an id wins; older ones
            // are dropped without counting as skipped.
            if (seen.contains(*key))
                continue;
            seen.insert(*key);
            // Tested after the duplicate check, so a mere repeat does not mark a full list as
            // limited.
            if (snapshot.sessions.size() >= sessionLimit()) {
                snapshot.limited = true;
                break;
            }
            const auto projectText = rows.text(2, 8192);
            const QString project = projectText ? decodeUtf8(*projectText) : QString();
            AgentSession session;
            session.id = u"local-directory:cursor:"_s + id;
            session.title = *title == u"未命名对话" ? LuneL(*title) : *title;
            session.projectName =
                project.startsWith(u'/') ? SessionText::lastPathComponent(project) : u"Cursor"_s;
            session.provider = AgentProvider::cursor;
            session.updatedAt = instantFromUnix(stamp / 1000);
            // The composer id is the conversation id Cursor's hooks name the session by.
            session.sourceSessionID = id;
            snapshot.sessions.append(session.withWorkspace(project, SessionText::systemHome()));
        }
        // Finding rows but rejecting them is an error, unlike finding no rows, which can give an
        // empty snapshot.
        if (snapshot.sessions.isEmpty() && snapshot.skippedFiles > 0)
            throw LocalDirectoryError(Case::invalidSessionMetadata);
        if (counted == 0 && headers && tables.contains(u"cursorDiskKV"_s)) {
            // `counted` is also 0 when the header table holds nothing but drafts, which the query
            // filters out, hence the separate NOT EXISTS test.
            SQLiteStatement oldLayout(handle,
                                      "SELECT 1 FROM cursorDiskKV WHERE key GLOB 'composerData:*' AND NOT "
                                      "EXISTS(SELECT 1 FROM composerHeaders) LIMIT 1");
            // Conversations only in the old layout while the new table is empty: not readable yet.
            if (oldLayout.step())
                throw LocalDirectoryError(Case::unsupportedFormat);
        }
        // Equal times go by id regardless of case; `seen` has already removed ids that differ just
        // in case, so no two entries tie and the order is repeatable.
        std::sort(snapshot.sessions.begin(), snapshot.sessions.end(),
                  [](const AgentSession& left, const AgentSession& right) {
                      if (left.updatedAt != right.updatedAt)
                          return left.updatedAt > right.updatedAt;
                      return left.id.toLower() < right.id.toLower();
                  });
        return snapshot;
    });
}

} // namespace ferrolune
