/*
 * Raises lastProgressAt on a copy of the record, comparing each linked session with the value
 * raised so far, so session order does not matter and the time never moves back.
 */
#include "app/store/ReminderPolicy.h"

namespace ferrolune {

ContinuityRecord ReminderPolicy::effectiveRecord(const ContinuityRecord& record,
                                                 const QList<AgentSession>& sessions)
{
    ContinuityRecord effective = record;
    for (const AgentSession& session : sessions) {
        if (session.isDemo == record.isDemo && record.sourceSessionIDs.contains(session.id) &&
            session.updatedAt > effective.lastProgressAt)
            effective.lastProgressAt = session.updatedAt;
    }
    return effective;
}

} // namespace ferrolune
