// OpenCode sessions: rows of its session tables, or one JSON file per session.
#include "core/json/JsonRecord.h"
#include "core/localization/LuneL.h"
#include "core/sessions/LocalDirectoryError.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/ReadOnlySQLite.h"
#include "core/sessions/SQLiteStatement.h"
#include "core/sessions/SessionText.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

// An update time left at 0 does not pass openCodeRow, which demands a time after the epoch.
struct OpenCodeTime
{
    double updated = 0;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("updated", self.updated);
    }
};

struct OpenCodeMetadata
{
    QString id;
    QString title;
    QString directory;
    OpenCodeTime time;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("title", self.title);
        field("directory", self.directory);
        field("time", self.time);
    }
};

bool isOpenCodeID(const QString& id)
{
    // The ASCII test is needed because isLetterOrNumber also accepts letters and digits of other
    // scripts.
    return id.startsWith(u"ses") && id.size() <= 160 &&
           std::all_of(id.cbegin(), id.cend(), [](QChar character) {
               return character.unicode() < 128 && (character.isLetterOrNumber() || character == u'_');
           });
}

} // namespace

// Both sources, database rows and JSON files, end here, so they share one set of checks and one
// form of session id.
AgentSession LocalSessionDirectoryReader::openCodeRow(const QString& id, const QString& title,
                                                      const QString& directory, double updated,
                                                      Instant now) const
{
    // The stored time is in milliseconds: 1700000000000 becomes 1700000000 seconds.
    const double unixSeconds = updated / 1000;
    // Line breaks and tabs inside a title become single spaces here, before the control character
    // check, so they do not cost the session its place.
    QString normalized = title.simplified();
    normalized = normalized.isEmpty() ? u"OpenCode · "_s + id.left(12)
                                      : SessionText::prefixCharacters(normalized, 500);
    // An empty directory is allowed and leads to the placeholder project name below; a relative
    // path is refused.
    const bool directoryValid = (directory.isEmpty() || directory.startsWith(u'/')) &&
                                directory.size() <= 4096 && !SessionText::holdsControlOrFormat(directory);
    // The comparisons are written negated so that a NaN would fail them as well. The fallback
    // title above may hold part of an unchecked id, but a bad id throws here before that title is
    // used.
    if (!isOpenCodeID(id) || SessionText::holdsControlOrFormat(normalized) || !directoryValid ||
        !std::isfinite(updated) || !(unixSeconds > 0) || !(instantFromUnix(unixSeconds) <= now + 300))
        throw LocalDirectoryError(Case::invalidSessionMetadata);

    AgentSession session;
    // Built from the session's own id and not from its storage place, which lets openCodeDatabase
    // recognise a session found in both tables.
    session.id = u"local-directory:opencode:"_s + id;
    session.title = normalized;
    session.projectName =
        directory.isEmpty() ? LuneL(u"项目未提供"_s) : SessionText::lastPathComponent(directory);
    session.provider = AgentProvider::openCode;
    session.updatedAt = instantFromUnix(unixSeconds);
    return session.withWorkspace(directory, SessionText::systemHome());
}

AgentSession LocalSessionDirectoryReader::openCodeJSON(const QString& file, Instant now) const
{
    const QByteArray content = readFile(file, 262144, false);
    const auto metadata = decodeJsonText<OpenCodeMetadata>(
        std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
    return openCodeRow(metadata.id, metadata.title, metadata.directory, metadata.time.updated, now);
}

// Reads whichever of the two session tables exist, up to the session limit from each, and merges
// them by session id. Bad rows are counted as skipped instead of ending the read.
LocalDirectorySnapshot LocalSessionDirectoryReader::openCodeDatabase(const QString& database,
                                                                     Instant now) const
{
    return ReadOnlySQLite::read(database, databaseCopyRoot(), [&](sqlite3* handle) {
        const QSet<QString> tables = SQLiteStatement::names(
            handle, "SELECT name FROM sqlite_master WHERE type='table' AND name IN ('session_v2','session')",
            SQLiteStatement::PrepareMapping::read);
        if (tables.isEmpty())
            throw LocalDirectoryError(Case::unsupportedFormat);

        LocalDirectorySnapshot snapshot;
        snapshot.readAt = now;
        QSet<QString> seen;
        // The order matters for duplicates: a session accepted from session_v2 stays, even if its
        // row in session has a later time.
        for (const QString& table : {u"session_v2"_s, u"session"_s}) {
            if (!tables.contains(table))
                continue;
            // A table name cannot be a bound parameter, so it is joined into the text; it comes
            // only from the two literals of this loop.
            SQLiteStatement rows(handle, "SELECT id, title, directory, time_updated FROM " + table.toUtf8() +
                                             " ORDER BY time_updated DESC LIMIT ?");
            // One row more than the limit is requested to learn whether more exist: with a limit
            // of 50, a 51st row sets the limited mark and is not read.
            rows.bindInt(1, m_sessionLimit + 1);
            int counted = 0;
            while (rows.step()) {
                if (counted == m_sessionLimit) {
                    snapshot.limited = true;
                    break;
                }
                // Counted before the checks, so skipped rows and duplicates use up the limit as
                // well.
                ++counted;
                // The type is taken before the value is read, because SQLite leaves the reported
                // type undefined once a column has been converted.
                const int updatedType = rows.columnType(3);
                // A NULL title in session_v2 is treated as empty, which makes openCodeRow build a
                // title from the id.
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
                try {
                    AgentSession session = openCodeRow(QString::fromUtf8(*id), QString::fromUtf8(*title),
                                                       QString::fromUtf8(*directory), rows.number(3), now);
                    // A repeated session is dropped silently and does not raise the skipped count.
                    if (!seen.contains(session.id)) {
                        seen.insert(session.id);
                        snapshot.sessions.append(std::move(session));
                    }
                } catch (const LocalDirectoryError&) {
                    ++snapshot.skippedFiles;
                }
            }
        }
        // An empty table is a valid answer with no sessions; only when rows were present and none
        // was accepted is the read an error.
        if (snapshot.sessions.isEmpty() && snapshot.skippedFiles > 0)
            throw LocalDirectoryError(Case::invalidSessionMetadata);
        // The rows of the two tables were appended one after the other and may number twice the
        // limit, so they are sorted together before the cut.
        snapshot.sortNewestFirst();
        snapshot.keepFirst(m_sessionLimit);
        return snapshot;
    });
}

} // namespace ferrolune
