/*
 * Checks how compose() joins a fresh directory read with the cached sessions. The snapshot's flags
 * decide whether cached sessions missing from the read are kept; a session in both comes from the
 * read. The result is ordered newest first and cut to 500. Sessions are told apart by title, which
 * the fixture also puts in the id.
 */
#include "core/connections/LocalDirectorySessionMerge.h"

#include "tests/core/connections/DirectorySessionFixture.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace ferrolune::localDirectorySessionMergeTest {
using namespace Qt::StringLiterals;

namespace {

using test::directorySession;

QStringList titles(const QList<AgentSession>& sessions)
{
    QStringList names;
    for (const AgentSession& session : sessions)
        names.append(session.title);
    return names;
}

// A partial read is expressed as one skipped file; `retain` matters in the partial case.
LocalDirectorySnapshot snapshotOf(QList<AgentSession> sessions, bool partial, bool retain = true)
{
    LocalDirectorySnapshot snapshot;
    snapshot.sessions = std::move(sessions);
    snapshot.skippedFiles = partial ? 1 : 0;
    snapshot.retainMissingCachedSessionsOnPartialRead = retain;
    return snapshot;
}

TEST(LocalDirectorySessionMergeTest, ComposesTheListARead)
{
    // "same" is also in the read, with time 7 and another project name, so a stale copy would show
    // in both order and content.
    const QList<AgentSession> cached{directorySession(u"old"_s, 9), directorySession(u"same"_s, 1),
                                     directorySession(u"tie"_s, 5)};
    AgentSession readSame = directorySession(u"same"_s, 7);
    readSame.projectName = u"read"_s;
    const QList<AgentSession> read{directorySession(u"new"_s, 5), readSame, directorySession(u"low"_s, 2)};

    struct Case
    {
        const char* name;
        LocalDirectorySnapshot snapshot;
        QStringList expected;
    };
    const std::vector<Case> cases{
        // Newest first; the read "new" before the retained "tie" of the same time.
        {"partial, retained", snapshotOf(read, true), {u"old"_s, u"same"_s, u"new"_s, u"tie"_s, u"low"_s}},
        {"complete", snapshotOf(read, false), {u"new"_s, u"same"_s, u"low"_s}},
        {"partial, nothing retained", snapshotOf(read, true, false), {u"new"_s, u"same"_s, u"low"_s}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QList<AgentSession> merged = LocalDirectorySessionMerge::compose(each.snapshot, cached);
        EXPECT_EQ(titles(merged), each.expected);
        for (const AgentSession& session : merged) {
            if (session.title == u"same"_s) {
                EXPECT_EQ(session.projectName, u"read"_s);
            }
        }
    }
}

TEST(LocalDirectorySessionMergeTest, KeepsTheNewestFiveHundred)
{
    QList<AgentSession> read;
    QList<AgentSession> cached;
    // Reads get the even times 0 to 618 and cached sessions the odd times 1 to 619, giving 620
    // distinct sessions.
    for (int index = 0; index < 310; ++index) {
        read.append(directorySession(u"r"_s + QString::number(index), 2 * index));
        cached.append(directorySession(u"c"_s + QString::number(index), 2 * index + 1));
    }
    LocalDirectorySnapshot snapshot = snapshotOf(read, false);
    // With no skipped files, the limited flag is what lets cached sessions stay.
    snapshot.limited = true;
    const QList<AgentSession> merged = LocalDirectorySessionMerge::compose(snapshot, cached);
    ASSERT_EQ(merged.size(), 500);
    EXPECT_EQ(merged.front().title, u"c309"_s);
    // Times 619 down to 120 are 500 sessions, so 120 is the oldest kept.
    EXPECT_EQ(merged.back().updatedAt, 120);
}

} // namespace
} // namespace ferrolune::localDirectorySessionMergeTest
