#pragma once

#include "core/model/AgentSession.h"
#include "core/sessions/workbuddy/WorkBuddyActivitySnapshot.h"

#include <QHash>
#include <QList>

namespace ferrolune {

// One read of WorkBuddy's database: its sessions, newest first, and, while the application
// runs, each session's activity keyed by session id.
struct WorkBuddyReadSnapshot
{
    QList<AgentSession> sessions;
    QHash<QString, WorkBuddyActivitySnapshot> activities;

    friend bool operator==(const WorkBuddyReadSnapshot&, const WorkBuddyReadSnapshot&) = default;
};

} // namespace ferrolune
