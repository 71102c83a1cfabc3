#pragma once

#include "core/model/AgentSession.h"
#include "core/panel/LiveTaskDetail.h"
#include "hooksupport/Instant.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>

namespace ferrolune {

// What the board's column rule reads: the store's sessions (newest first) at the phases the
// store decided, the live tasks it decided them with (when a run ended) and the two settings
// that bound a column.
struct BoardInput
{
    QList<AgentSession> sessions;
    // By session id.
    QHash<QString, LiveTaskDetail> liveTasks;
    qint64 sessionLimit = 100;
    double finishedRetention = 86400;
};

// The column keys, stored and compared as their Chinese source texts.
const QStringList& boardColumnKeys();

// The column a phase belongs to.
QString boardColumnKey(SessionPhase phase);

// The sessions column `key` shows at `at`, in display order, at most `sessionLimit` of them.
QList<AgentSession> visibleSessions(const QString& key, Instant at, const BoardInput& input);

} // namespace ferrolune
