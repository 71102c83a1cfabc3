/*
 * Checks which sessions a board column shows, and in what order, at a fixed redraw time. Each test
 * fills a Board's input, then compares the ids it gets per column. The published phase picks the
 * column, the limit cuts the list, and the retention hides completed sessions whose reference time
 * lies too far back. That time is the live task's run end for real Codex sessions and updatedAt
 * for demo ones.
 */
#include "app/workbench/BoardColumns.h"

#include "WorkbenchFixture.h"

namespace ferrolune::test::boardColumnsTest {
namespace {

using namespace Qt::StringLiterals;

const QString inProgress = u"进行中"_s;
const QString attention = u"需关注"_s;
const QString completed = u"已完成"_s;
const QString unknown = u"未知"_s;
constexpr Instant at = 800'000'000;

LiveTaskDetail endedRun(Instant endedAt)
{
    // Observed at the redraw and valid long after, so only the run's end is measured.
    LiveTaskDetail task = taskAt(at, SessionPhase::turnEnded);
    task.expiresAt = at + 1e6;
    task.runEndedAt = endedAt;
    return task;
}

struct Board
{
    BoardInput input;

    // Keeps the order in which visibleSessions returns the sessions, so comparing the lists checks
    // order as well as membership.
    QStringList ids(const QString& key) const
    {
        QStringList shown;
        for (const AgentSession& session : visibleSessions(key, at, input))
            shown.append(session.id);
        return shown;
    }
};

struct ColumnCase
{
    const char* name;
    AgentProvider provider;
    bool isDemo;
    SessionPhase stored;
    std::optional<SessionPhase> activity;
    QString column;
};

// The store decided each session's phase; the live activity never moves a card.
TEST(BoardColumns, EachSessionGoesToTheColumnOfItsPublishedPhase)
{
    const ColumnCase cases[] = {
        {"real Codex without activity", AgentProvider::codex, false, SessionPhase::running, std::nullopt,
         inProgress},
        {"real Codex whose activity says otherwise", AgentProvider::codex, false, SessionPhase::turnEnded,
         SessionPhase::running, completed},
        {"demo Codex", AgentProvider::codex, true, SessionPhase::running, std::nullopt, inProgress},
        {"other agent ignores activity", AgentProvider::claude, false, SessionPhase::failed,
         SessionPhase::running, attention},
        {"waiting for approval", AgentProvider::claude, false, SessionPhase::waitingForApproval, std::nullopt,
         attention},
        {"waiting for user", AgentProvider::claude, false, SessionPhase::waitingForUser, std::nullopt,
         attention},
        {"unknown", AgentProvider::claude, false, SessionPhase::unknown, std::nullopt, unknown},
    };
    for (const ColumnCase& test : cases) {
        SCOPED_TRACE(test.name);
        Board board;
        // A negative retention turns hiding off, so the completed case is decided by its phase and
        // not by its age.
        board.input.finishedRetention = -1;
        AgentSession session = makeSession(u"s"_s, test.provider, test.stored);
        session.isDemo = test.isDemo;
        board.input.sessions = {session};
        if (test.activity)
            board.input.liveTasks.insert(u"s"_s, taskAt(at, *test.activity));
        // Asks each column, so a session that also turns up in a second one fails just as a
        // missing one does.
        for (const QString& key : boardColumnKeys())
            EXPECT_EQ(board.ids(key), key == test.column ? QStringList{u"s"_s} : QStringList{})
                << key.toStdString();
    }
}

TEST(BoardColumns, LimitKeepsTheNewestAndZeroShowsNothing)
{
    Board board;
    for (int index = 0; index < 150; ++index)
        board.input.sessions.append(
            makeSession(u"s"_s + QString::number(index), AgentProvider::claude, SessionPhase::running));
    // All 150 running sessions fall into one column; a limit of 100 keeps the first hundred in
    // input order, s0 to s99.
    board.input.sessionLimit = 100;
    const QStringList shown = board.ids(inProgress);
    ASSERT_EQ(shown.size(), 100);
    EXPECT_EQ(shown.constFirst(), u"s0"_s);
    EXPECT_EQ(shown.constLast(), u"s99"_s);
    // A negative limit does not mean unlimited, unlike the retention, where a negative value keeps
    // everything.
    for (const qint64 limit : {0, -5}) {
        board.input.sessionLimit = limit;
        EXPECT_TRUE(board.ids(inProgress).isEmpty()) << limit;
    }
}

struct RetentionCase
{
    const char* name;
    double retention;
    std::optional<Instant> endedBefore; // the run's end, seconds before the redraw
    bool shown;
};

TEST(BoardColumns, RetentionMeasuresCompletedCodexSessionsFromTheirRunsEnd)
{
    // The age must be strictly below the retention: 3599 of 3600 seconds stays, 3600 goes. An end
    // 500 seconds after the redraw gives an age of -500, which is below it too.
    const RetentionCase cases[] = {
        {"negative keeps all", -1, 1e9, true},  {"zero keeps none", 0, 1, false},
        {"just inside", 3600, 3599, true},      {"exactly at the limit", 3600, 3600, false},
        {"future end stays", 3600, -500, true},
    };
    for (const RetentionCase& test : cases) {
        SCOPED_TRACE(test.name);
        Board board;
        board.input.finishedRetention = test.retention;
        board.input.sessions = {makeSession(u"c"_s, AgentProvider::codex, SessionPhase::turnEnded)};
        board.input.liveTasks.insert(u"c"_s, endedRun(at - *test.endedBefore));
        EXPECT_EQ(board.ids(completed).size(), test.shown ? 1 : 0);
    }
}

TEST(BoardColumns, RetentionNeedsAReferenceTime)
{
    Board board;
    board.input.finishedRetention = 3600;
    AgentSession demo = makeSession(u"demo"_s, AgentProvider::claude, SessionPhase::turnEnded);
    demo.isDemo = true;
    demo.updatedAt = at - 100;
    AgentSession staleDemo = demo;
    staleDemo.id = u"stale"_s;
    staleDemo.updatedAt = at - 7200;
    // Another agent's real session has no run end: a positive retention hides it.
    const AgentSession other = makeSession(u"other"_s, AgentProvider::claude, SessionPhase::turnEnded);
    // Against 3600 seconds, demo is 100 seconds old and stays, while stale is 7200 seconds old and
    // goes.
    board.input.sessions = {demo, staleDemo, other};
    EXPECT_EQ(board.ids(completed), QStringList{u"demo"_s});
    // With the retention off all three return in input order, which shows that it alone had hidden
    // the other two.
    board.input.finishedRetention = -1;
    EXPECT_EQ(board.ids(completed), (QStringList{u"demo"_s, u"stale"_s, u"other"_s}));
}

} // namespace
} // namespace ferrolune::test::boardColumnsTest
