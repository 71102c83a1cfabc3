#pragma once

#include "core/model/SessionPhase.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// When a followed desktop conversation is dropped and followed afresh: the store asks for it when
// the session log shows activity the desktop feed has not; the wish is dropped once the feed
// shows the new turn, and otherwise released after a short grace time. One dormant (terminal)
// conversation at a time is probed again at a slow pace. Times are uptime seconds.
class CodexRuntimeRearmPlan
{
public:
    static constexpr double graceSeconds = 2;
    static constexpr double dormantProbeSeconds = 300;

    // Drops the intents of sessions no longer desired and records the new wishes of `rearmed`
    // (with the turn the feed showed, from `turns`); a recorded intent keeps its turn and time.
    void configure(const QStringList& desired, const QSet<QString>& rearmed,
                   const QHash<QString, QString>& turns, double now);
    // What the desktop feed now shows for `id`.
    void observed(const QString& id, const std::optional<QString>& turnID, SessionPhase phase);
    // The sessions to re-arm now, forgotten by the plan: every terminal one, and every followed
    // one whose intent has waited its grace time.
    QSet<QString> take(const QSet<QString>& terminal, const QSet<QString>& following, double now);
    // At most one of the terminal sessions, every 300 s, in ascending rotation.
    std::optional<QString> dormantProbe(const QSet<QString>& terminal, double now);

    bool hasIntent(const QString& id) const { return m_intents.contains(id); }

private:
    struct Intent
    {
        std::optional<QString> previousTurn;
        double at = 0;
    };

    QHash<QString, Intent> m_intents;
    std::optional<double> m_nextFallback;
    std::optional<QString> m_lastFallback;
};

} // namespace ferrolune
