#pragma once

#include "core/hooks/AgentHookSessionObservation.h"
#include "core/model/AgentSession.h"

namespace ferrolune {

// The id of the session row of a hook observation, "official-hook:" and the observation's id.
QString agentHookRowID(const AgentHookSessionObservation& observation);

// The session row the store lists for one live hook observation. A phase the state machine
// cannot vouch for reads unknown, so the list, its filters and the board agree with the merge.
AgentSession agentHookSessionRow(const AgentHookSessionObservation& observation);

// Lands each hook row on the first of `sessions` of the same agent and agent session id, the row
// the user already knows: it takes the live phase and the later update time, keeping its own id,
// title, project and source. Returns the rows that found no such session, to be listed as they are.
QList<AgentSession> landAgentHookSessionRows(QList<AgentSession>& sessions,
                                             const QList<AgentSession>& hookRows);

// The source key (AgentSession::sourceKey) of the session a hook row's id names, if it is one:
// how a notification about a row that landed finds the row it landed on.
std::optional<QString> agentHookRowSourceKey(const QString& rowID);

} // namespace ferrolune
