#include "core/sessions/workbuddy/WorkBuddyRows.h"

#include "core/codex/CodexModelConfiguration.h"
#include "core/json/Utf8Text.h"
#include "core/localization/LuneL.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"

#include <QSet>
#include <cmath>
#include <memory>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = WorkBuddyReadError::Case;

constexpr Instant futureAllowance = 300;

struct Finalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

Statement prepare(sqlite3* handle, const QByteArray& sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &raw, nullptr) != SQLITE_OK || !raw) {
        sqlite3_finalize(raw);
        throw WorkBuddyReadError(Case::invalidDatabase);
    }
    return Statement(raw);
}

bool next(sqlite3_stmt* statement)
{
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw WorkBuddyReadError(Case::invalidDatabase);
}

// A null column is empty; anything over `limit` bytes or not UTF-8 is bad metadata.
QString text(sqlite3_stmt* statement, int column, int limit)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    if (size > limit)
        throw WorkBuddyReadError(Case::invalidMetadata);
    if (!bytes)
        return {};
    std::optional<QString> decoded = decodeValidUtf8(QByteArrayView(bytes, size));
    if (!decoded)
        throw WorkBuddyReadError(Case::invalidMetadata);
    return *std::move(decoded);
}

// Milliseconds since 1970 as an instant, when finite, positive and not too far ahead.
std::optional<Instant> plausibleMilliseconds(sqlite3_int64 milliseconds, Instant now)
{
    const double unixSeconds = static_cast<double>(milliseconds) / 1000.0;
    const Instant instant = instantFromUnix(unixSeconds);
    if (!std::isfinite(unixSeconds) || unixSeconds <= 0 || instant > now + futureAllowance)
        return std::nullopt;
    return instant;
}

QByteArray selectStatement(sqlite3* handle)
{
    QSet<QString> columns;
    {
        const Statement info = prepare(handle, "PRAGMA table_info(sessions)");
        while (next(info.get())) {
            if (const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)))
                columns.insert(decodeUtf8(std::string_view(name)));
        }
    }
    QByteArrayList optional;
    for (const char* name : {"status", "model", "last_activity_at"})
        optional.append(columns.contains(QString::fromLatin1(name)) ? QByteArray(name) : QByteArray("NULL"));
    return "SELECT id, COALESCE(NULLIF(custom_title,''),title,''), cwd, updated_at, " + optional.join(", ") +
           " FROM sessions WHERE deleted_at IS NULL ORDER BY updated_at DESC LIMIT 500";
}

std::optional<QString> usableModel(const QString& model)
{
    // The same rule as a model configured in Codex; only the text is kept here.
    if (const auto configuration = CodexModelConfiguration::make(model, 0))
        return configuration->model;
    return std::nullopt;
}

AgentSession session(const QString& id, const QString& title, const QString& cwd, Instant updatedAt)
{
    AgentSession result;
    result.id = WorkBuddyRows::sessionIDPrefix + id;
    result.title = title.isEmpty() ? LuneL(u"未命名对话"_s) : title;
    result.projectName = cwd.isEmpty() ? u"WorkBuddy"_s : SessionText::lastPathComponent(cwd);
    result.provider = AgentProvider::workBuddy;
    result.updatedAt = updatedAt;
    if (cwd.isEmpty())
        return result;
    return result.withWorkspace(cwd, SessionText::systemHome());
}

} // namespace

WorkBuddyReadSnapshot WorkBuddyRows::read(sqlite3* handle, std::optional<Instant> applicationLaunchedAt,
                                          Instant now)
{
    const Statement statement = prepare(handle, selectStatement(handle));
    sqlite3_stmt* row = statement.get();
    WorkBuddyReadSnapshot snapshot;
    QSet<QString> seen;
    while (next(row)) {
        const QString id = text(row, 0, 256);
        const QString title = text(row, 1, 8192);
        const QString cwd = text(row, 2, 4096);
        if (id.isEmpty() || seen.contains(id) || sqlite3_column_type(row, 3) != SQLITE_INTEGER)
            throw WorkBuddyReadError(Case::invalidMetadata);
        seen.insert(id);
        const auto updatedAt = plausibleMilliseconds(sqlite3_column_int64(row, 3), now);
        if (!updatedAt)
            throw WorkBuddyReadError(Case::invalidMetadata);
        snapshot.sessions.append(session(id, title, cwd, *updatedAt));
        if (!applicationLaunchedAt)
            continue;
        WorkBuddyActivitySnapshot activity;
        activity.status = text(row, 4, 128);
        activity.model = usableModel(text(row, 5, 512));
        if (sqlite3_column_type(row, 6) == SQLITE_INTEGER)
            activity.lastActivityAt = plausibleMilliseconds(sqlite3_column_int64(row, 6), now);
        activity.sourceUpdatedAt = *updatedAt;
        activity.observedAt = now;
        activity.applicationLaunchedAt = applicationLaunchedAt;
        snapshot.activities.insert(snapshot.sessions.constLast().id, activity);
    }
    return snapshot;
}

} // namespace ferrolune
