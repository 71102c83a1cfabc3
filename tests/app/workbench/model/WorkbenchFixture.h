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

inline CodexActivitySnapshot activityAt(Instant lastActivityAt, SessionPhase phase = SessionPhase::running)
{
    return CodexActivitySnapshot::make({.phase = phase,
                                        .lastActivityAt = lastActivityAt,
                                        .observedAt = lastActivityAt,
                                        .evidenceLabel = QStringLiteral("evidence")});
}

// A Codex run that ended at `endedAt`, seen then.
inline CodexActivitySnapshot endedRunAt(Instant endedAt)
{
    CodexActivitySnapshot ended = activityAt(endedAt, SessionPhase::turnEnded);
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
