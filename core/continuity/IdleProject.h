#pragma once

#include "core/model/AgentProvider.h"
#include "core/model/AgentSession.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// A workspace whose sessions went quiet.
struct IdleProject
{
    // The workspace key.
    QString id;
    QString displayName;
    QList<AgentProvider> providers;
    Instant lastActivityAt = 0;
    Instant idleSince = 0;
    int sessionCount = 0;
    // Newest first.
    QList<AgentSession> recentSessions;
    std::optional<QString> workspacePath;
    bool isLongIdle = false;

    std::optional<AgentSession> latestSession() const
    {
        if (recentSessions.isEmpty())
            return std::nullopt;
        return recentSessions.first();
    }
    // Whole days of 86,400 s from idleSince to `now`, never below 0.
    int idleDays(Instant now) const;

    friend bool operator==(const IdleProject&, const IdleProject&) = default;
};

} // namespace ferrolune
