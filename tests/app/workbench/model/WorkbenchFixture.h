#pragma once

#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace ferrolune::test {

inline AgentSession makeSession(const QString& id, const AgentProvider& provider = AgentProvider::claude,
                                SessionPhase phase = SessionPhase::turnEnded)
{
    AgentSession session;
    session.id = id;
    session.title = id;
    session.projectName = QStringLiteral("project");
    session.provider = provider;
    session.phase = phase;
    return session;
}

// The store's live task of a session whose evidence, read at its last activity, says `phase`.
inline LiveTaskDetail taskAt(Instant lastActivityAt, SessionPhase phase = SessionPhase::running)
{
    LiveTaskDetail task;
    task.phase = phase;
    task.lastActivityAt = lastActivityAt;
    task.observedAt = lastActivityAt;
    task.evidenceLabel = QStringLiteral("evidence");
    return task;
}

// A Codex run that ended at `endedAt`, seen then.
inline LiveTaskDetail endedRunAt(Instant endedAt)
{
    LiveTaskDetail ended = taskAt(endedAt, SessionPhase::turnEnded);
    ended.runEndedAt = endedAt;
    return ended;
}

// A store of its own per test.
class WorkbenchTest : public ::testing::Test
{
protected:
    std::unique_ptr<FakeWorkbenchStore> store = std::make_unique<FakeWorkbenchStore>();
};

} // namespace ferrolune::test
