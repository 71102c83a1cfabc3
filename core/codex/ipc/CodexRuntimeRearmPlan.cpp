/*
 * Remembers which sessions should be followed afresh and hands them out when due. configure()
 * records and prunes intents, observed() drops those the feed has caught up with, and take()
 * removes what it returns, so an intent is acted on once. dormantProbe() does not use the intents
 * and keeps its own timer and place in the rotation.
 */
#include "core/codex/ipc/CodexRuntimeRearmPlan.h"

#include <algorithm>

namespace ferrolune {

void CodexRuntimeRearmPlan::configure(const QStringList& desired, const QSet<QString>& rearmed,
                                      const QHash<QString, QString>& turns, double now)
{
    const QSet<QString> wanted(desired.begin(), desired.end());
    m_intents.removeIf([&](const auto& entry) { return !wanted.contains(entry.key()); });
    for (const QString& id : rearmed) {
        // Overwriting an existing intent would restart its grace time, and repeated wishes could
        // then hold it back for good.
        if (!wanted.contains(id) || m_intents.contains(id))
            continue;
        const auto turn = turns.constFind(id);
        m_intents.insert(id, {turn == turns.cend() ? std::nullopt : std::optional<QString>(*turn), now});
    }
}

void CodexRuntimeRearmPlan::observed(const QString& id, const std::optional<QString>& turnID,
                                     SessionPhase phase)
{
    const auto intent = m_intents.find(id);
    if (intent == m_intents.end() || !turnID || turnID->isEmpty())
        return;
    // With a known earlier turn, any other turn id fulfils the wish, whatever its phase. Without
    // one, only an active phase does, since an ended turn may be the old one.
    if (intent->previousTurn) {
        if (*turnID != *intent->previousTurn)
            m_intents.erase(intent);
        return;
    }
    if (phase == SessionPhase::running || phase == SessionPhase::waitingForUser ||
        phase == SessionPhase::waitingForApproval)
        m_intents.erase(intent);
}

QSet<QString> CodexRuntimeRearmPlan::take(const QSet<QString>& terminal, const QSet<QString>& following,
                                          double now)
{
    QSet<QString> taken;
    m_intents.removeIf([&](const auto& entry) {
        // An intent recorded at 100 for a followed session is due from 102. One for a session
        // neither terminal nor followed stays in the plan.
        const bool due = terminal.contains(entry.key()) ||
                         (following.contains(entry.key()) && now - entry.value().at >= graceSeconds);
        if (due)
            taken.insert(entry.key());
        return due;
    });
    return taken;
}

std::optional<QString> CodexRuntimeRearmPlan::dormantProbe(const QSet<QString>& terminal, double now)
{
    if (terminal.isEmpty()) {
        m_nextFallback.reset();
        return std::nullopt;
    }
    // The first call with a terminal session only starts the 300 s timer.
    if (!m_nextFallback) {
        m_nextFallback = now + dormantProbeSeconds;
        return std::nullopt;
    }
    if (now < *m_nextFallback)
        return std::nullopt;
    m_nextFallback = now + dormantProbeSeconds;
    QStringList ids(terminal.begin(), terminal.end());
    std::sort(ids.begin(), ids.end());
    const QString last = m_lastFallback.value_or(QString());
    // The rotation remembers an id, not an index, so the set may change between probes: after "b",
    // the set {a, c} gives "c", then wraps to "a".
    const auto after = std::find_if(ids.cbegin(), ids.cend(), [&](const QString& id) { return id > last; });
    m_lastFallback = after == ids.cend() ? ids.first() : *after;
    return m_lastFallback;
}

} // namespace ferrolune
