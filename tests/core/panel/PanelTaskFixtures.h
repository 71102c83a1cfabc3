/*
 * Builds live tasks and sessions placed around one fixed instant, so a test states age and expiry
 * as offsets and never depends on a clock. The task builders share one path: the general one fills
 * in a running task, and the stricter one overwrites its evidence.
 */
#pragma once

#include "core/model/AgentSession.h"
#include "core/panel/LiveTaskDetail.h"

namespace ferrolune::test {

inline constexpr Instant panelNow = 786000000;

// A running task of `provider` whose evidence holds from `observedAt` to `expiresAt`.
inline LiveTaskDetail runningTask(QString id, AgentProvider provider, Instant observedAt = panelNow - 1,
                                  Instant expiresAt = panelNow + 60)
{
    LiveTaskDetail task;
    task.id = std::move(id);
    // Read from the field, because the parameter has already been moved from.
    task.title = task.id;
    task.provider = std::move(provider);
    task.phase = SessionPhase::running;
    task.runtimeObservedAt = observedAt;
    task.expiresAt = expiresAt;
    task.sourceUpdatedAt = observedAt;
    return task;
}

// A running task with exactly these evidence instants.
inline LiveTaskDetail evidenceTask(QString id, AgentProvider provider, std::optional<Instant> observed,
                                   std::optional<Instant> expires,
                                   std::optional<Instant> lastActivity = std::nullopt)
{
    LiveTaskDetail detail = runningTask(std::move(id), std::move(provider));
    // An empty optional clears the default window, so a task without evidence can be built.
    // `sourceUpdatedAt` keeps its default of `panelNow - 1` either way.
    detail.runtimeObservedAt = observed;
    detail.expiresAt = expires;
    detail.lastActivityAt = lastActivity;
    return detail;
}

inline AgentSession panelSession(QString id, AgentProvider provider, Instant updatedAt = panelNow - 100)
{
    AgentSession session;
    session.id = std::move(id);
    session.title = session.id;
    session.provider = std::move(provider);
    session.updatedAt = updatedAt;
    session.summary = QStringLiteral("summary");
    return session;
}

} // namespace ferrolune::test
