/*
 * Sorts sessions into the board's four columns by phase and picks those a column shows.
 * visibleSessions walks the sessions in their given order, and the completed column also drops
 * those that finished too long ago.
 */
#include "app/workbench/BoardColumns.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

const QString completedKey = u"已完成"_s;

bool retained(const AgentSession& session, Instant at, const BoardInput& input)
{
    const double retention = input.finishedRetention;
    if (retention < 0)
        return true;
    // A negative retention keeps everything and 0 keeps nothing. With 86400, a run that ended
    // 86399 seconds ago stays and one of 86400 goes. Without a known end the session is dropped.
    if (retention == 0)
        return false;
    std::optional<Instant> reference;
    if (session.isDemo)
        reference = session.updatedAt;
    else if (const auto task = input.liveTasks.constFind(session.id); task != input.liveTasks.cend())
        reference = task->runEndedAt;
    // A reference later than the redraw gives a negative age, which always stays.
    return reference && at - *reference < retention;
}

} // namespace

const QStringList& boardColumnKeys()
{
    static const QStringList keys{u"进行中"_s, u"需关注"_s, completedKey, u"未知"_s};
    return keys;
}

QString boardColumnKey(SessionPhase phase)
{
    if (phase == SessionPhase::running)
        return boardColumnKeys().at(0);
    if (needsAttention(phase))
        return boardColumnKeys().at(1);
    if (phase == SessionPhase::turnEnded)
        return completedKey;
    // Phases not matched above land in the last column.
    return boardColumnKeys().at(3);
}

QList<AgentSession> visibleSessions(const QString& key, Instant at, const BoardInput& input)
{
    QList<AgentSession> shown;
    if (input.sessionLimit <= 0)
        return shown;
    for (const AgentSession& session : input.sessions) {
        if (boardColumnKey(session.phase) != key)
            continue;
        if (key == completedKey && !retained(session, at, input))
            continue;
        shown.append(session);
        // Only shown sessions count towards the limit; skipped ones take no place.
        if (shown.size() == input.sessionLimit)
            break;
    }
    return shown;
}

} // namespace ferrolune
