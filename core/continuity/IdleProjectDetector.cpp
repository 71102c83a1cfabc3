#include "core/continuity/IdleProjectDetector.h"

#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/SessionText.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ferrolune {

namespace {

// Keys are hashed once per session on every read: the standard library's byte hash is several
// times cheaper than Qt's seeded one here.
std::u16string_view keyOf(const QString& key)
{
    return {reinterpret_cast<const char16_t*>(key.constData()), static_cast<std::size_t>(key.size())};
}

template <typename Value> using KeyMap = std::unordered_map<std::u16string_view, Value>;

bool keepsProjectBusy(SessionPhase phase)
{
    switch (phase) {
    case SessionPhase::running:
    case SessionPhase::waitingForUser:
    case SessionPhase::waitingForApproval:
    case SessionPhase::failed:
        return true;
    case SessionPhase::turnEnded:
    case SessionPhase::unknown:
        return false;
    }
    return false;
}

// The decision that counts for each key: the latest decidedAt, the first of equals.
KeyMap<const IdleProjectDecision*> indexDecisions(const QList<IdleProjectDecision>& decisions)
{
    KeyMap<const IdleProjectDecision*> index;
    index.reserve(static_cast<std::size_t>(decisions.size()));
    for (const IdleProjectDecision& decision : decisions) {
        const IdleProjectDecision*& slot = index[keyOf(decision.key)];
        if (!slot || decision.decidedAt > slot->decidedAt)
            slot = &decision;
    }
    return index;
}

// The idle project of one key's sessions, or nothing when it is busy, decided away or not idle
// long enough.
std::optional<IdleProject> examine(const QString& key, std::vector<const AgentSession*>& group,
                                   const IdleProjectDecision* decision, double threshold, double longIdle,
                                   Instant now)
{
    std::stable_sort(group.begin(), group.end(), [](const AgentSession* left, const AgentSession* right) {
        return left->updatedAt > right->updatedAt;
    });
    if (std::any_of(group.cbegin(), group.cend(),
                    [](const AgentSession* session) { return keepsProjectBusy(session->phase); }))
        return std::nullopt;

    const Instant lastActivity = group.front()->updatedAt;
    Instant idleSince = lastActivity;
    // Any activity newer than the decision cancels it.
    if (decision && decision->activityAtDecision >= lastActivity) {
        switch (decision->kind) {
        case IdleProjectDecision::Kind::dropped:
            return std::nullopt;
        case IdleProjectDecision::Kind::snoozed:
            if (decision->until && now < *decision->until)
                return std::nullopt;
            break;
        case IdleProjectDecision::Kind::resumed:
            idleSince = std::max(lastActivity, decision->decidedAt);
            break;
        }
    }
    if (!(now - idleSince >= threshold))
        return std::nullopt;

    IdleProject project;
    project.id = key;
    for (const AgentSession* session : group) {
        if (!project.providers.contains(session->provider))
            project.providers.append(session->provider);
        if (!project.workspacePath && session->workspacePath)
            project.workspacePath = session->workspacePath;
    }
    project.displayName = project.workspacePath ? SessionText::lastPathComponent(*project.workspacePath)
                                                : group.front()->projectName;
    project.lastActivityAt = lastActivity;
    project.idleSince = idleSince;
    project.sessionCount = static_cast<int>(group.size());
    const std::size_t recent = std::min<std::size_t>(group.size(), IdleProjectDetector::recentSessionLimit);
    project.recentSessions.reserve(static_cast<qsizetype>(recent));
    for (std::size_t index = 0; index < recent; ++index)
        project.recentSessions.append(*group[index]);
    project.isLongIdle = now - idleSince >= longIdle;
    return project;
}

} // namespace

bool IdleProjectDetector::isThresholdChoice(int days)
{
    return std::find(thresholdChoices.cbegin(), thresholdChoices.cend(), days) != thresholdChoices.cend();
}

bool IdleProjectDetector::belongsToProject(const AgentSession& session)
{
    return !session.isDemo && session.workspaceKey &&
           *session.workspaceKey != ProjectWorkspace::notAProjectKey;
}

int IdleProjectDetector::clampedThreshold(int days)
{
    return isThresholdChoice(days) ? days : defaultThresholdDays;
}

Instant IdleProjectDetector::crossedAt(const IdleProject& project, int thresholdDays)
{
    return project.idleSince + clampedThreshold(thresholdDays) * daySeconds;
}

QList<IdleProject> IdleProjectDetector::idleProjects(const QList<AgentSession>& sessions,
                                                     const QList<IdleProjectDecision>& decisions,
                                                     int thresholdDays, Instant now) const
{
    const double threshold = clampedThreshold(thresholdDays) * daySeconds;
    const double longIdle = std::max(3 * threshold, 30 * daySeconds);
    const KeyMap<const IdleProjectDecision*> index = indexDecisions(decisions);

    // The key's text lives in the first session of each group, which outlives the call.
    KeyMap<std::vector<const AgentSession*>> groups;
    for (const AgentSession& session : sessions) {
        if (!belongsToProject(session) || !std::isfinite(session.updatedAt))
            continue;
        groups[keyOf(*session.workspaceKey)].push_back(&session);
    }

    QList<IdleProject> projects;
    for (auto& [key, group] : groups) {
        const auto decision = index.find(key);
        if (std::optional<IdleProject> project =
                examine(*group.front()->workspaceKey, group,
                        decision == index.end() ? nullptr : decision->second, threshold, longIdle, now))
            projects.append(std::move(*project));
    }
    std::sort(projects.begin(), projects.end(), [](const IdleProject& left, const IdleProject& right) {
        if (left.idleSince != right.idleSince)
            return left.idleSince > right.idleSince;
        return left.id < right.id;
    });
    return projects;
}

std::optional<Instant> IdleProjectDetector::latestActivity(const QString& key,
                                                           const QList<AgentSession>& sessions) const
{
    std::optional<Instant> latest;
    for (const AgentSession& session : sessions) {
        if (!session.isDemo && session.workspaceKey == key && (!latest || session.updatedAt > *latest))
            latest = session.updatedAt;
    }
    return latest;
}

} // namespace ferrolune
