#pragma once

#include "core/continuity/IdleProjectDetectorInterface.h"

#include <array>

namespace ferrolune {

// Turns the store's sessions and the user's decisions into the projects that went quiet. Holds
// no state: every call works on its arguments alone.
class IdleProjectDetector final : public IdleProjectDetectorInterface
{
public:
    static constexpr std::array<int, 4> thresholdChoices{3, 7, 14, 30};
    static constexpr int defaultThresholdDays = 7;
    static constexpr int recentSessionLimit = 5;
    static constexpr double daySeconds = 86400;

    IdleProjectDetector() = default;

    QList<IdleProject> idleProjects(const QList<AgentSession>& sessions,
                                    const QList<IdleProjectDecision>& decisions, int thresholdDays,
                                    Instant now) const override;
    // Unlike the detection, counts sessions whose time is not finite.
    std::optional<Instant> latestActivity(const QString& key,
                                          const QList<AgentSession>& sessions) const override;

    // `days` when it is one of thresholdChoices, otherwise the default.
    static int clampedThreshold(int days);
    static bool isThresholdChoice(int days);
    // Whether the detection counts the session towards a project: a real session whose working
    // directory gave a project key.
    static bool belongsToProject(const AgentSession& session);
    // When the project reached the threshold.
    static Instant crossedAt(const IdleProject& project, int thresholdDays);
};

} // namespace ferrolune
