#pragma once

#include "core/continuity/UserPreferences.h"
#include "core/hooks/AgentHookSessionObservation.h"
#include "core/model/AgentSession.h"
#include "core/notifications/LuneNotificationEvent.h"
#include "core/panel/LiveTaskDetail.h"

#include <QHash>

namespace ferrolune {

// The notifiable occurrences that exist now, recomputed from the application's state on every
// call: continuity first, then idle projects, official hooks and Codex turns.
class NotificationEventSnapshot final
{
public:
    struct State
    {
        bool showingDemoData = false;
        QList<ContinuityRecord> dueRecords;
        UserPreferences preferences;
        QList<IdleProject> idleProjects;
        int idleThresholdDays = 0;
        // Each notified at the phase its own decision gives at `now`.
        QList<AgentHookSessionObservation> hookObservations;
        bool codexIsConnected = false;
        QList<AgentSession> sessions;
        // The sessions merge's live tasks: a Codex turn is notified at the phase decided for it.
        QList<LiveTaskDetail> liveTasks;
        Instant now = 0;
        QTimeZone calendar = QTimeZone::systemTimeZone();
    };

    static QList<LuneNotificationEvent> events(const State& state);
};

} // namespace ferrolune
