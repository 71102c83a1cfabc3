#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/model/AgentSession.h"

#include <QList>

namespace ferrolune {

// When a continuity record last moved, as its reminders judge it.
class ReminderPolicy final
{
public:
    ReminderPolicy() = delete;

    // `record` with its last progress moved forward to the newest activity of the sessions of its
    // mode that it links; unchanged when none is later.
    static ContinuityRecord effectiveRecord(const ContinuityRecord& record,
                                            const QList<AgentSession>& sessions);
};

} // namespace ferrolune
