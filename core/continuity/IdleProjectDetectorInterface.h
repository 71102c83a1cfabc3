#pragma once

#include "core/continuity/IdleProject.h"
#include "core/continuity/IdleProjectDecision.h"

#include <optional>

namespace ferrolune {

// Finds the projects whose sessions went idle. Pure.
class IdleProjectDetectorInterface
{
public:
    virtual ~IdleProjectDetectorInterface() = default;

    // Sorted by idleSince, latest first, ties by id ascending.
    [[nodiscard]] virtual QList<IdleProject> idleProjects(const QList<AgentSession>& sessions,
                                                          const QList<IdleProjectDecision>& decisions,
                                                          int thresholdDays, Instant now) const = 0;
    // The latest updatedAt among the sessions of one workspace key.
    [[nodiscard]] virtual std::optional<Instant>
    latestActivity(const QString& key, const QList<AgentSession>& sessions) const = 0;

protected:
    IdleProjectDetectorInterface() = default;
    IdleProjectDetectorInterface(const IdleProjectDetectorInterface&) = default;
    IdleProjectDetectorInterface& operator=(const IdleProjectDetectorInterface&) = default;
};

} // namespace ferrolune
