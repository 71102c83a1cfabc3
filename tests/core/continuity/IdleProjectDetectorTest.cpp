/*
 * Checks how idle projects are found from a list of sessions, the user's past decisions, a
 * threshold in days and a given time. The helpers build sessions and decisions from fixed
 * instants, the detector turns them into projects, and listed() cuts each project down to the
 * three values the table compares. The other tests look at what a project says about itself, at
 * the latest activity of a key, and at the arithmetic of days. Time is passed in throughout, so no
 * result depends on the real clock.
 */
#include "core/continuity/IdleProjectDetector.h"

#include "tests/core/json/QStringPrinter.h"

#include <gtest/gtest.h>
#include <limits>

namespace idleProjectDetectorTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Instants count seconds, so a day is 86400 of them. As a double it allows parts of a day, such as
// 1.9 * day below.
constexpr double day = 86400;
constexpr Instant now = 800000000;

// The default phase, turnEnded, is one that lets a project go idle, so a case names a phase when
// the phase itself is what it tests.
AgentSession session(const QString& id, const QString& key, Instant updatedAt,
                     SessionPhase phase = SessionPhase::turnEnded)
{
    AgentSession session;
    session.id = id;
    session.title = id;
    // Built from the key, so the name taken from a session ("name of p-a") can't be confused with
    // one taken from a folder ("api").
    session.projectName = u"name of "_s + key;
    session.provider = AgentProvider::codex;
    session.phase = phase;
    session.updatedAt = updatedAt;
    session.workspaceKey = key;
    return session;
}

// activityAtDecision is the last activity known when the user decided. The detector can compare it
// with the sessions' present activity to tell whether something has happened since.
IdleProjectDecision decision(const QString& key, IdleProjectDecision::Kind kind, Instant decidedAt,
                             Instant activityAtDecision, std::optional<Instant> until = std::nullopt)
{
    return {key, kind, decidedAt, activityAtDecision, until, key};
}

// What the list says about each project: its key, where idle time starts and whether it is long.
struct Listed
{
    QString id;
    Instant idleSince;
    bool isLongIdle;

    // Exact comparison of the times works because the table uses whole seconds, which a double
    // holds without rounding at this size.
    friend bool operator==(const Listed&, const Listed&) = default;
    // GoogleTest finds this by argument-dependent lookup and uses it to print a failed comparison
    // readably instead of as raw bytes.
    friend void PrintTo(const Listed& listed, std::ostream* out)
    {
        *out << listed.id.toStdString() << " since " << listed.idleSince
             << (listed.isLongIdle ? " long" : "");
    }
};

// Keeps the detector's order, so comparing the vectors checks the sorting as well as the content.
std::vector<Listed> listed(const QList<IdleProject>& projects)
{
    std::vector<Listed> result;
    for (const IdleProject& project : projects)
        result.push_back({project.id, project.idleSince, project.isLongIdle});
    return result;
}

TEST(IdleProjectDetector, ListsWhatWentQuietAndHonoursTheUsersDecisions)
{
    using Kind = IdleProjectDecision::Kind;
    // Forty days old, so age alone would list it at a threshold of 7; the demo flag has to keep it
    // out.
    AgentSession demo = session(u"d"_s, u"p-demo"_s, now - 40 * day);
    demo.isDemo = true;
    AgentSession noKey = session(u"n"_s, u"p-x"_s, now - 40 * day);
    noKey.workspaceKey.reset();
    // A resumed project counts from the decision: resumed at now - 2 days with a threshold of 7,
    // it returns at now + 5 days. A finished snooze counts from the last activity again. A dropped
    // project returns once its activity is newer than activityAtDecision, as with -10 days against
    // -20. Of several decisions the latest counts, and of two at the same time the first in the
    // list.
    const struct
    {
        const char* name;
        QList<AgentSession> sessions;
        QList<IdleProjectDecision> decisions;
        // In days. A value that is not on offer counts as 7, so 5 lists nothing at six idle days
        // and lists the project at seven.
        int threshold;
        Instant now;
        // The cases for isLongIdle fit a limit of three thresholds but at least 30 days: at 14 it
        // is 42, while at 3 and at 7 it is 30, so 29 days at 7 is not long although three
        // thresholds would be 21.
        std::vector<Listed> expected;
    } cases[] = {
        {"exactly the threshold",
         {session(u"a"_s, u"p-a"_s, now - 7 * day)},
         {},
         7,
         now,
         {{u"p-a"_s, now - 7 * day, false}}},
        {"one second short", {session(u"a"_s, u"p-a"_s, now - 7 * day + 1)}, {}, 7, now, {}},
        {"5 is not a choice and counts as 7", {session(u"a"_s, u"p-a"_s, now - 6 * day)}, {}, 5, now, {}},
        {"5 at seven days",
         {session(u"a"_s, u"p-a"_s, now - 7 * day)},
         {},
         5,
         now,
         {{u"p-a"_s, now - 7 * day, false}}},
        {"a failed session keeps the project",
         {session(u"a"_s, u"p-a"_s, now - 9 * day),
          session(u"b"_s, u"p-a"_s, now - 8 * day, SessionPhase::failed)},
         {},
         7,
         now,
         {}},
        {"a waiting session keeps the project",
         {session(u"a"_s, u"p-a"_s, now - 9 * day, SessionPhase::waitingForApproval)},
         {},
         7,
         now,
         {}},
        {"ended and unknown sessions do not",
         {session(u"a"_s, u"p-a"_s, now - 9 * day),
          session(u"b"_s, u"p-a"_s, now - 8 * day, SessionPhase::unknown)},
         {},
         7,
         now,
         {{u"p-a"_s, now - 8 * day, false}}},
        {"resumed two days ago hides for five more days",
         {session(u"a"_s, u"p-a"_s, now - 20 * day)},
         {decision(u"p-a"_s, Kind::resumed, now - 2 * day, now - 20 * day)},
         7,
         now,
         {}},
        {"resumed returns counted from the decision",
         {session(u"a"_s, u"p-a"_s, now - 20 * day)},
         {decision(u"p-a"_s, Kind::resumed, now - 2 * day, now - 20 * day)},
         7,
         now + 5 * day,
         {{u"p-a"_s, now - 2 * day, false}}},
        {"snoozed until later",
         {session(u"a"_s, u"p-a"_s, now - 20 * day)},
         {decision(u"p-a"_s, Kind::snoozed, now - day, now - 20 * day, now + 1)},
         7,
         now,
         {}},
        {"snooze over counts from the last activity",
         {session(u"a"_s, u"p-a"_s, now - 20 * day)},
         {decision(u"p-a"_s, Kind::snoozed, now - day, now - 20 * day, now)},
         7,
         now,
         {{u"p-a"_s, now - 20 * day, false}}},
        {"snooze without an end does nothing",
         {session(u"a"_s, u"p-a"_s, now - 20 * day)},
         {decision(u"p-a"_s, Kind::snoozed, now - day, now - 20 * day)},
         7,
         now,
         {{u"p-a"_s, now - 20 * day, false}}},
        {"dropped",
         {session(u"a"_s, u"p-a"_s, now - 20 * day)},
         {decision(u"p-a"_s, Kind::dropped, now - day, now - 20 * day)},
         7,
         now,
         {}},
        {"dropped, then newer activity counts afresh",
         {session(u"a"_s, u"p-a"_s, now - 10 * day)},
         {decision(u"p-a"_s, Kind::dropped, now - 15 * day, now - 20 * day)},
         7,
         now,
         {{u"p-a"_s, now - 10 * day, false}}},
        {"the later of two decisions decides",
         {session(u"a"_s, u"p-a"_s, now - 20 * day)},
         {decision(u"p-a"_s, Kind::dropped, now - 3 * day, now - 20 * day),
          decision(u"p-a"_s, Kind::snoozed, now - 2 * day, now - 20 * day, now - day)},
         7,
         now,
         {{u"p-a"_s, now - 20 * day, false}}},
        {"of two at one time the first decides",
         {session(u"a"_s, u"p-a"_s, now - 20 * day)},
         {decision(u"p-a"_s, Kind::dropped, now - 2 * day, now - 20 * day),
          decision(u"p-a"_s, Kind::snoozed, now - 2 * day, now - 20 * day, now - day)},
         7,
         now,
         {}},
        {"41 days at 14 is not long",
         {session(u"a"_s, u"p-a"_s, now - 41 * day)},
         {},
         14,
         now,
         {{u"p-a"_s, now - 41 * day, false}}},
        {"42 days at 14 is long",
         {session(u"a"_s, u"p-a"_s, now - 42 * day)},
         {},
         14,
         now,
         {{u"p-a"_s, now - 42 * day, true}}},
        {"30 days at 3 is long",
         {session(u"a"_s, u"p-a"_s, now - 30 * day)},
         {},
         3,
         now,
         {{u"p-a"_s, now - 30 * day, true}}},
        {"29 days at 7 is not",
         {session(u"a"_s, u"p-a"_s, now - 29 * day)},
         {},
         7,
         now,
         {{u"p-a"_s, now - 29 * day, false}}},
        {"latest first, ties by key",
         {session(u"a"_s, u"p-c"_s, now - 9 * day), session(u"b"_s, u"p-b"_s, now - 8 * day),
          session(u"c"_s, u"p-a"_s, now - 9 * day)},
         {},
         7,
         now,
         {{u"p-b"_s, now - 8 * day, false},
          {u"p-a"_s, now - 9 * day, false},
          {u"p-c"_s, now - 9 * day, false}}},
        {"demo, no key, none and times that are no times are passed over",
         {demo, noKey, session(u"x"_s, u"none"_s, now - 40 * day),
          session(u"y"_s, u"p-y"_s, std::numeric_limits<double>::quiet_NaN()),
          session(u"z"_s, u"p-z"_s, -std::numeric_limits<double>::infinity())},
         {},
         7,
         now,
         {}},
    };
    const IdleProjectDetector detector;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(listed(detector.idleProjects(each.sessions, each.decisions, each.threshold, each.now)),
                  each.expected);
    }
}

// One project with six sessions, to check which session supplies each value.
TEST(IdleProjectDetector, DescribesAProjectFromItsNewestSessions)
{
    QList<AgentSession> sessions;
    // s0 is the newest at 10 days and s5 the oldest at 15, so the index gives the expected order
    // by age.
    for (int index = 0; index < 6; ++index)
        sessions.append(session(u"s%1"_s.arg(index), u"p-a"_s, now - (10 + index) * day));
    sessions[0].provider = AgentProvider::claude;
    // s3 is newer than s5, so its path must win over the one set on s5. The trailing slash stays
    // in workspacePath but must not leave displayName empty.
    sessions[3].workspacePath = u"/home/user/work/api/"_s;
    sessions[5].workspacePath = u"/home/user/other"_s;
    // Input order is no order: the newest comes last.
    std::swap(sessions[0], sessions[5]);

    const QList<IdleProject> projects = IdleProjectDetector().idleProjects(sessions, {}, 7, now);
    // Has to stop the test on failure, since first() may not be called on an empty list.
    ASSERT_EQ(projects.size(), 1);
    const IdleProject& project = projects.first();
    EXPECT_EQ(project.sessionCount, 6);
    QStringList recent;
    for (const AgentSession& each : project.recentSessions)
        recent.append(each.id);
    // Five sessions at most, newest first: s5 is left out here but still counted in sessionCount.
    EXPECT_EQ(recent, (QStringList{u"s0"_s, u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s}));
    EXPECT_EQ(project.latestSession()->id, u"s0"_s);
    // Claude comes first because s0 uses it, though after the swap s0 is last in the input; the
    // repeated codex appears once.
    EXPECT_EQ(project.providers, (QList<AgentProvider>{AgentProvider::claude, AgentProvider::codex}));
    EXPECT_EQ(project.workspacePath, u"/home/user/work/api/"_s);
    EXPECT_EQ(project.displayName, u"api"_s);
    EXPECT_EQ(project.lastActivityAt, now - 10 * day);

    // Without any path there is no folder to name the project after, so the session's projectName
    // takes over.
    for (AgentSession& each : sessions)
        each.workspacePath.reset();
    EXPECT_EQ(IdleProjectDetector().idleProjects(sessions, {}, 7, now).first().displayName, u"name of p-a"_s);
}

TEST(IdleProjectDetector, LatestActivityCountsRealSessionsOfTheKey)
{
    // The newest session of the key at 900, so counting it by mistake would change the answer from
    // 300.
    AgentSession demo = session(u"d"_s, u"p-a"_s, 900);
    demo.isDemo = true;
    const QList<AgentSession> sessions{session(u"a"_s, u"p-a"_s, 100), session(u"b"_s, u"p-a"_s, 300), demo,
                                       session(u"c"_s, u"p-b"_s, 500)};
    const IdleProjectDetector detector;
    EXPECT_EQ(detector.latestActivity(u"p-a"_s, sessions), 300);
    EXPECT_EQ(detector.latestActivity(u"p-b"_s, sessions), 500);
    EXPECT_EQ(detector.latestActivity(u"p-c"_s, sessions), std::nullopt);
    // A key whose sessions are all demos has no activity, just like a key with no sessions.
    EXPECT_EQ(detector.latestActivity(u"p-a"_s, {demo}), std::nullopt);
}

// idleDays() needs nothing but idleSince, so a bare project is enough.
TEST(IdleProjectDetector, CountsWholeDaysAndTheCrossingOfTheThreshold)
{
    IdleProject project;
    project.idleSince = now;
    // A clock earlier than idleSince gives 0, not a negative count.
    EXPECT_EQ(project.idleDays(now - day), 0);
    // Part of a day is cut off, not rounded: 1.9 days are 1.
    EXPECT_EQ(project.idleDays(now + 1.9 * day), 1);
    EXPECT_EQ(project.idleDays(now + 14 * day), 14);
    // Converting NaN to an integer is undefined in C++, so it needs an answer of its own.
    EXPECT_EQ(project.idleDays(std::numeric_limits<double>::quiet_NaN()), 0);

    EXPECT_EQ(IdleProjectDetector::crossedAt(project, 14), now + 14 * day);
    // The threshold is clamped first: 5 becomes 7, so the crossing lies seven days after
    // idleSince.
    EXPECT_EQ(IdleProjectDetector::crossedAt(project, 5), now + 7 * day);
    EXPECT_EQ(IdleProjectDetector::clampedThreshold(30), 30);
    EXPECT_EQ(IdleProjectDetector::clampedThreshold(0), 7);
}

} // namespace

} // namespace idleProjectDetectorTest
