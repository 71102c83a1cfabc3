// OpenCode's own records of its sessions: rows of its session tables, or one JSON file per session.
#include "core/sessions/opencode/OpenCodeSessionRecords.h"

#include "core/json/Utf8Text.h"
#include "core/localization/LuneL.h"
#include "core/sessions/common/LocalDirectoryError.h"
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

// isLetterOrNumber() also accepts letters outside ASCII, hence the separate bound of 128. "ses_1a"
// passes, while "ses-1", "ses_é" and an empty ID do not.
bool isOpenCodeID(const QString& id)
{
    return id.startsWith(u"ses") && id.size() <= 160 &&
           std::all_of(id.cbegin(), id.cend(), [](QChar character) {
               return character.unicode() < 128 && (character.isLetterOrNumber() || character == u'_');
           });
}

} // namespace

AgentSession OpenCodeSessionRecords::openCodeRow(const QString& id, const QString& title,
                                                 const QString& directory, double updated, Instant now)
{
    const double unixSeconds = updated / 1000;
    // simplified() turns tabs and line breaks into single spaces, so they do not reach the control
    // character check below. A title of nothing but whitespace becomes empty and gets the fallback
    // made from the ID.
    QString normalized = title.simplified();
    normalized = normalized.isEmpty() ? SessionText::fallbackTitle(u"OpenCode"_s, id.left(12))
                                      : SessionText::prefixCharacters(normalized, 500);
    // An empty directory is accepted and shown as not provided; "/src/app" passes and the relative
    // "src/app" does not.
    const bool directoryValid = (directory.isEmpty() || directory.startsWith(u'/')) &&
                                directory.size() <= 4096 && !SessionText::holdsControlOrFormat(directory);
    // The time comparisons are negated so that a value that compares false with everything is
    // refused too. An `updated` of 0 fails, and a time may lie at most 300 past `now`: 300 passes,
    // 301 throws.
    if (!isOpenCodeID(id) || SessionText::holdsControlOrFormat(normalized) || !directoryValid ||
        !std::isfinite(updated) || !(unixSeconds > 0) || !(instantFromUnix(unixSeconds) <= now + 300))
        throw LocalDirectoryError(Case::invalidSessionMetadata);

    AgentSession session;
    session.id = u"local-directory:opencode:"_s + id;
    session.title = normalized;
    session.projectName =
        directory.isEmpty() ? LuneL(u"项目未提供"_s) : SessionText::lastPathComponent(directory);
    session.provider = AgentProvider::openCode;
    session.updatedAt = instantFromUnix(unixSeconds);
    return session.withWorkspace(directory, SessionText::systemHome());
}

AgentSession OpenCodeSessionRecords::openCodeJSON(const OpenCodeSessionFile& file, Instant now)
{
    return openCodeRow(file.id, file.title, file.directory, file.updated, now);
}

LocalDirectorySnapshot OpenCodeSessionRecords::openCodeDatabase(const QString& database,
                                                                const QString& copyRoot, int sessionLimit,
                                                                Instant now)
{
    return ReadOnlySQLite::read(database, copyRoot, [&](sqlite3* handle) {
        const QSet<QString> tables = SQLiteStatement::names(
            handle, "SELECT name FROM sqlite_master WHERE type='table' AND name IN ('session_v2','session')",
            SQLiteStatement::PrepareMapping::read);
        if (tables.isEmpty())
            throw LocalDirectoryError(Case::unsupportedFormat);

        LocalDirectorySnapshot snapshot;
        snapshot.readAt = now;
        QSet<QString> seen;
        // session_v2 goes first because the first valid row of an ID wins below, whichever table
        // holds the later time. Each table has its own row count, so together they may bring more
        // than `sessionLimit` sessions until keepFirst() cuts them.
        for (const QString& table : {u"session_v2"_s, u"session"_s}) {
            if (!tables.contains(table))
                continue;
            // SQLite cannot bind a table name, so it is joined into the text; it comes from the
            // two literals above, not from the database.
            SQLiteStatement rows(handle, "SELECT id, title, directory, time_updated FROM " + table.toUtf8() +
                                             " ORDER BY time_updated DESC LIMIT ?");
            // One row more than wanted shows whether the table goes on. With a limit of 500, 501
            // rows are asked for, and the 501st only sets `limited`. Skipped rows and duplicates
            // use up the count as well.
            rows.bindInt(1, sessionLimit + 1);
            int counted = 0;
            while (rows.step()) {
                if (counted == sessionLimit) {
                    snapshot.limited = true;
                    break;
                }
                ++counted;
                // Types are taken before values, since SQLite leaves a column's type undefined
                // once reading it has converted the value.
                const int updatedType = rows.columnType(3);
                // A NULL title is allowed for in session_v2 alone: it stands as an empty text,
                // which openCodeRow() replaces with the fallback title.
                const auto title = table == u"session_v2" && rows.columnType(1) == SQLITE_NULL
                                       ? std::optional<QByteArray>(QByteArray())
                                       : rows.text(1, 8192);
                const auto id = rows.text(0, 160);
                const auto directory = rows.text(2, 4096);
                if ((updatedType != SQLITE_INTEGER && updatedType != SQLITE_FLOAT) || !title || !id ||
                    !directory) {
                    ++snapshot.skippedFiles;
                    continue;
                }
                // A row that is refused costs only itself. Exceptions of other types are not
                // caught here and end the read.
                try {
                    AgentSession session = openCodeRow(decodeUtf8(*id), decodeUtf8(*title),
                                                       decodeUtf8(*directory), rows.number(3), now);
                    if (!seen.contains(session.id)) {
                        seen.insert(session.id);
                        snapshot.sessions.append(std::move(session));
                    }
                } catch (const LocalDirectoryError&) {
                    ++snapshot.skippedFiles;
                }
            }
        }
        // Tables without rows give an empty snapshot; rows of which none could be used are an
        // error.
        if (snapshot.sessions.isEmpty() && snapshot.skippedFiles > 0)
            throw LocalDirectoryError(Case::invalidSessionMetadata);
        snapshot.sortNewestFirst();
        snapshot.keepFirst(sessionLimit);
        return snapshot;
    });
}

} // namespace ferrolune
