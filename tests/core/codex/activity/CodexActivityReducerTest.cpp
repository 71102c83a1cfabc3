/*
 * These tests feed Codex session log lines to CodexActivityReducer one by one and compare the
 * snapshot it gives for a chosen moment. The main table is run by one parameterised test: the
 * lines go through consume in order, and the result is read once with snapshot. Two further tests
 * keep a reducer alive across steps, to check what invalidate clears and how the expiry follows
 * the phase. Times are seconds counted from the base moment of the log line helpers, so an event
 * at 0 judged at 60 is one minute old. Each test makes its own reducer, as what it remembers
 * depends on every line fed before.
 */
#include "core/codex/activity/CodexActivityReducer.h"

#include "tests/core/codex/activity/CodexLogLines.h"
#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"

#include <gtest/gtest.h>
#include <vector>

namespace codexActivityReducerTest {

using namespace ferrolune;
using namespace ferrolune::test::codexlog;
using namespace Qt::StringLiterals;

namespace {

// The expected labels are written out in full rather than looked up, so a changed translation
// fails here too. They hold only while the language is simplified Chinese, which the parameterised
// test sets first.
const QString startedLabel = u"Codex 已开始本轮工作"_s;
const QString activityLabel = u"Codex 本轮有新活动"_s;
const QString toolLabel = u"Codex 刚完成工具操作"_s;
const QString finishedLabel = u"Codex 已结束本轮工作"_s;
const QString interruptedLabel = u"Codex 本轮已中止"_s;
const QString noEvidenceLabel = u"尚无近期活动证据"_s;
const QString unconfirmedLabel = u"近期活动尚未确认"_s;
const QString unavailableLabel = u"活动信息暂不可用"_s;

// Rows fill this by position, so the order of the fields matters: phase, label, turn, run start,
// run end, model, last activity. A `{}` in a row leaves that field without a value, and the test
// then requires the snapshot to have none either. The times are seconds for `at`, not Instants.
struct Expected
{
    SessionPhase phase;
    QString label;
    std::optional<QString> turn = std::nullopt;
    std::optional<double> runStarted = std::nullopt;
    std::optional<double> runEnded = std::nullopt;
    std::optional<QString> model = std::nullopt;
    std::optional<double> lastActivity = std::nullopt;
};

struct Case
{
    const char* name;
    std::vector<std::string> lines;
    double now;
    Expected expected;
    // The thread ID handed to consume next to each line. The name is written in full because the
    // member itself is called `thread`.
    std::string thread = ferrolune::test::codexlog::thread;
};

// Puts a thread_id first in the payload of a finished line. The 11 is the length of `"payload":{`,
// so the insertion lands just behind the brace, and the trailing comma joins it to the fields
// already there. The line must contain that text with a non-empty payload, as the result of find
// is not checked.
std::string withThread(const std::string& line, const std::string& threadID)
{
    std::string result = line;
    result.insert(result.find(R"("payload":{)") + 11, R"("thread_id":")" + threadID + R"(",)");
    return result;
}

// Turn number n, called "t" plus n, starts and completes at second n. Start and end share one
// time, which works because an event with the same time as the one before is still applied. The
// times rise from turn to turn, so none is dropped as older.
std::vector<std::string> endedTurns(int count)
{
    std::vector<std::string> lines;
    for (int turn = 0; turn < count; ++turn) {
        lines.push_back(started("t" + std::to_string(turn), turn));
        lines.push_back(completed("t" + std::to_string(turn), turn));
    }
    return lines;
}

std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The longest model name that is accepted: the table shows 128 characters being kept and 129 being
// ignored.
const std::string model128(128, 'm');

// Many rows sit on both sides of a limit, and the limits are inclusive. A start holds for 60 s and
// a tool seen without a start for 15 s. A turn completed at 30 is still ended at 150, since 30 +
// 120 = 150, and unknown at 151, though its turn and times stay. An event up to 5 s ahead of now
// counts, one 6 s ahead does not. Of the ended turns the last 128 are remembered: after 129 of
// them "t0" is forgotten and may start again.
const std::vector<Case> cases{
    {"nothing yet", {}, 0, {SessionPhase::unknown, unconfirmedLabel}},
    {"a start", {started("a", 0)}, 10, {SessionPhase::running, startedLabel, u"a"_s, 0, {}, {}, 0}},
    {"a start, 60 s on", {started("a", 0)}, 60, {SessionPhase::running, startedLabel, u"a"_s, 0, {}, {}, 0}},
    {"a start, 61 s on",
     {started("a", 0)},
     61,
     {SessionPhase::unknown, unconfirmedLabel, u"a"_s, 0, {}, {}, 0}},
    {"a start 6 s ahead",
     {started("a", 0)},
     -6,
     {SessionPhase::unknown, unconfirmedLabel, u"a"_s, 0, {}, {}, 0}},
    {"a start 5 s ahead", {started("a", 0)}, -5, {SessionPhase::running, startedLabel, u"a"_s, 0, {}, {}, 0}},
    {"a repeated start keeps the first",
     {started("a", 0), started("a", 3)},
     5,
     {SessionPhase::running, startedLabel, u"a"_s, 0, {}, {}, 3}},
    {"a new turn's start clears the end",
     {started("a", 0), completed("a", 2), started("b", 4)},
     5,
     {SessionPhase::running, startedLabel, u"b"_s, 4, {}, {}, 4}},
    {"activity in the started turn",
     {started("a", 0), item("a", "AgentMessage", 50)},
     105,
     {SessionPhase::running, activityLabel, u"a"_s, 0, {}, {}, 50}},
    {"an unknown item kind",
     {started("a", 0), item("a", "WebSearch", 50)},
     10,
     {SessionPhase::running, startedLabel, u"a"_s, 0, {}, {}, 0}},
    {"a message without a start",
     {item("a", "AgentMessage", 0)},
     1,
     {SessionPhase::unknown, unconfirmedLabel}},
    {"a timed tool without a start",
     {timedTool("a", "CommandExecution", 0, -4.9)},
     15,
     {SessionPhase::running, toolLabel, u"a"_s, {}, {}, {}, 0}},
    {"a timed tool, 16 s on",
     {timedTool("a", "CommandExecution", 0)},
     16,
     {SessionPhase::unknown, unconfirmedLabel, u"a"_s, {}, {}, {}, 0}},
    {"a tool that ended 5 s from its record",
     {timedTool("a", "FileChange", 0, 5)},
     1,
     {SessionPhase::unknown, unconfirmedLabel}},
    {"a tool with a zero start",
     {timedTool("a", "McpToolCall", 0, 0, 0)},
     1,
     {SessionPhase::unknown, unconfirmedLabel}},
    {"a tool that started after it ended",
     {timedTool("a", "McpToolCall", 0, 0, 4e12)},
     1,
     {SessionPhase::unknown, unconfirmedLabel}},
    {"reasoning is no timed tool",
     {item("a", "Reasoning", 0, R"(,"started_at_ms":1,"completed_at_ms":1748772000000)")},
     1,
     {SessionPhase::unknown, unconfirmedLabel}},
    {"a second tool of an unstarted turn",
     {timedTool("a", "DynamicToolCall", 0), timedTool("a", "CommandExecution", 10)},
     20,
     {SessionPhase::running, toolLabel, u"a"_s, {}, {}, {}, 10}},
    {"a tool of another turn while one runs",
     {timedTool("a", "DynamicToolCall", 0), timedTool("b", "CommandExecution", 10)},
     11,
     {SessionPhase::running, toolLabel, u"a"_s, {}, {}, {}, 0}},
    {"a tool after a turn ended",
     {started("a", 0), completed("a", 1), timedTool("b", "CommandExecution", 2)},
     3,
     {SessionPhase::turnEnded, finishedLabel, u"a"_s, 0, 1, {}, 1}},
    {"a completed turn",
     {started("a", 0), completed("a", 30)},
     150,
     {SessionPhase::turnEnded, finishedLabel, u"a"_s, 0, 30, {}, 30}},
    {"a completed turn, 121 s on",
     {started("a", 0), completed("a", 30)},
     151,
     {SessionPhase::unknown, unconfirmedLabel, u"a"_s, 0, 30, {}, 30}},
    {"an aborted turn",
     {started("a", 0), aborted("a", 30)},
     31,
     {SessionPhase::turnEnded, interruptedLabel, u"a"_s, 0, 30, {}, 30}},
    {"the end of another turn",
     {started("a", 0), completed("b", 3)},
     4,
     {SessionPhase::running, startedLabel, u"a"_s, 0, {}, {}, 0}},
    {"an ended turn is never revived",
     {started("a", 0), completed("a", 3), started("a", 4), item("a", "AgentMessage", 5), completed("a", 6)},
     7,
     {SessionPhase::turnEnded, finishedLabel, u"a"_s, 0, 3, {}, 3}},
    {"an equal time is applied",
     {started("a", 0), completed("a", 0)},
     1,
     {SessionPhase::turnEnded, finishedLabel, u"a"_s, 0, 0, {}, 0}},
    {"an earlier time is not",
     {started("a", 1), completed("a", 0)},
     2,
     {SessionPhase::running, startedLabel, u"a"_s, 1, {}, {}, 1}},
    {"128 ended turns still hold the first",
     concat(endedTurns(128), {started("t0", 200)}),
     201,
     {SessionPhase::turnEnded, finishedLabel, u"t127"_s, 127, 127, {}, 127}},
    {"the 129th pushes the first out",
     concat(endedTurns(129), {started("t0", 200)}),
     201,
     {SessionPhase::running, startedLabel, u"t0"_s, 200, {}, {}, 200}},
    {"a malformed line forgets",
     {started("a", 0), R"({"type":"event_msg",)"},
     1,
     {SessionPhase::unknown, unconfirmedLabel}},
    {"a line that is no object forgets",
     {started("a", 0), "[1]"},
     1,
     {SessionPhase::unknown, unconfirmedLabel}},
    {"an ended turn outlives a malformed line",
     {started("a", 0), completed("a", 1), "x", started("a", 2)},
     3,
     {SessionPhase::unknown, unconfirmedLabel}},
    {"unusable lines change nothing",
     {started("a", 0),
      R"({"timestamp":"2025-06-01T10:00:09Z","type":"response_item","payload":{"type":"message"}})",
      R"({"timestamp":"2025-06-01T10:00:09","type":"event_msg","payload":{"type":"task_complete","turn_id":"a"}})",
      R"({"timestamp":"2025-06-01T10:00:09Z","type":"event_msg","payload":"task_complete"})",
      R"({"timestamp":"2025-06-01T10:00:09Z","type":"event_msg","payload":{"type":"task_complete","turn_id":7}})",
      R"({"timestamp":"2025-06-01T10:00:09Z","type":"event_msg","payload":{"type":"token_count","turn_id":"a"}})",
      R"({"timestamp":1748772009,"type":"event_msg","payload":{"type":"task_complete","turn_id":"a"}})",
      withThread(completed("a", 9), "1f8fad5b-d9cb-469f-a165-70867728950e")},
     10,
     {SessionPhase::running, startedLabel, u"a"_s, 0, {}, {}, 0}},
    {"a thread id in other letter case matches",
     {withThread(started("a", 0), "0F8FAD5B-D9CB-469F-A165-70867728950E")},
     1,
     {SessionPhase::running, startedLabel, u"a"_s, 0, {}, {}, 0}},
    {"a model of the current turn",
     {context("a", "gpt-5-codex", 0), started("a", 1)},
     2,
     {SessionPhase::running, startedLabel, u"a"_s, 1, {}, u"gpt-5-codex"_s, 1}},
    {"a model alone",
     {context("a", model128, 0)},
     1,
     {SessionPhase::unknown, unconfirmedLabel, {}, {}, {}, QString::fromStdString(model128)}},
    {"a model 6 s ahead", {context("a", "gpt-5", 6)}, 0, {SessionPhase::unknown, unconfirmedLabel}},
    {"a model of another turn",
     {context("b", "gpt-5", 0), started("a", 1)},
     2,
     {SessionPhase::running, startedLabel, u"a"_s, 1, {}, {}, 1}},
    {"a model of 129 characters",
     {context("a", model128 + "m", 0)},
     1,
     {SessionPhase::unknown, unconfirmedLabel}},
    {"a model with a tab", {context("a", "gpt\\t5", 0)}, 1, {SessionPhase::unknown, unconfirmedLabel}},
    {"an older model is ignored",
     {context("a", "new", 5), context("a", "old", 4)},
     6,
     {SessionPhase::unknown, unconfirmedLabel, {}, {}, {}, u"new"_s}},
    {"a model of an ended turn is ignored",
     {started("a", 0), completed("a", 1), context("a", "gpt-5", 2)},
     3,
     {SessionPhase::turnEnded, finishedLabel, u"a"_s, 0, 1, {}, 1}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const Case& input, std::ostream* out)
{
    *out << input.name;
}

class ReducerCases : public ::testing::TestWithParam<Case>
{};

TEST_P(ReducerCases, LinesGiveThePhaseLabelTurnRunAndModel)
{
    const Case& input = GetParam();
    // Set before the snapshot is made, because the label is rendered in the language current at
    // that time.
    test::SharedLanguage language(LuneLanguage::simplifiedChinese);
    CodexActivityReducer reducer;
    // The order of the lines is part of the case: an event older than the last one applied is
    // ignored, so sorting or regrouping them would change the result.
    for (const auto& line : input.lines)
        reducer.consume(line, QString::fromStdString(input.thread));
    const auto snapshot = reducer.snapshot(at(input.now));
    const Expected& expected = input.expected;
    EXPECT_EQ(snapshot.phase, expected.phase);
    EXPECT_EQ(snapshot.evidenceLabel, expected.label);
    EXPECT_EQ(snapshot.turnID, expected.turn);
    // Turns the row's seconds into an Instant and keeps a missing value missing. Without that
    // distinction an expected time of 0, which is the base moment, could not be told from no time
    // at all.
    const auto instant = [](std::optional<double> seconds) {
        return seconds ? std::optional(at(*seconds)) : std::nullopt;
    };
    EXPECT_EQ(snapshot.runStartedAt, instant(expected.runStarted));
    EXPECT_EQ(snapshot.runEndedAt, instant(expected.runEnded));
    EXPECT_EQ(snapshot.model, expected.model);
    EXPECT_EQ(snapshot.lastActivityAt, instant(expected.lastActivity));
    EXPECT_EQ(snapshot.observedAt, at(input.now));
    // The log lines alone give no runtime observation, so this stays empty in every row.
    EXPECT_EQ(snapshot.runtimeObservedAt, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(CodexActivityReducer, ReducerCases, ::testing::ValuesIn(cases),
                         [](const auto& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names. Other characters become underscores, so "a start, 60 s on"
                             // turns into "a_start__60_s_on". Two rows must therefore differ in
                             // more than punctuation, or their names would clash.
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char may hold.
                             for (const char* c = param.param.name; *c != 0; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(CodexActivityReducer, StartsWithoutEvidenceAndInvalidationKeepsLeaseAndEndedTurns)
{
    test::SharedLanguage language(LuneLanguage::english);
    CodexActivityReducer reducer;
    EXPECT_EQ(reducer.label(), u"No recent activity evidence"_s);
    EXPECT_EQ(reducer.phase(), SessionPhase::unknown);
    const QString threadID = QString::fromStdString(thread);
    // A timed tool opens the turn without a start and sets the short lease of 15 s, a value that
    // differs from the 60 s of a start and so can be recognised after the invalidation.
    reducer.consume(timedTool("old", "CommandExecution", 1), threadID);
    EXPECT_EQ(reducer.leaseSeconds(), 15);
    // Ends the turn the tool opened, which puts "old" on the list of ended turns.
    reducer.consume(completed("old", 2), threadID);
    reducer.consume(context("b", "gpt-5", 3), threadID);
    // Makes sure there is a model to lose; otherwise the check after invalidate would pass without
    // proving anything.
    ASSERT_TRUE(reducer.modelContext());
    reducer.invalidate();
    EXPECT_EQ(reducer.phase(), SessionPhase::unknown);
    EXPECT_EQ(reducer.label(), u"Activity information unavailable"_s);
    EXPECT_EQ(reducer.eventAt(), std::nullopt);
    EXPECT_EQ(reducer.turnID(), std::nullopt);
    EXPECT_EQ(reducer.modelContext(), std::nullopt);
    EXPECT_FALSE(reducer.hasStart());
    // The lease and the ended turns survive. Keeping the latter means that a turn known to be over
    // is not taken for a running one when its lines are met again.
    EXPECT_EQ(reducer.leaseSeconds(), 15);
    EXPECT_EQ(reducer.terminatedTurns(), std::deque<std::string>{"old"});
    // The snapshot's label is rendered in the language current when it is made.
    reducer.consume(started("b", 4), threadID);
    EXPECT_EQ(reducer.snapshot(at(5)).evidenceLabel, u"Codex started this turn"_s);
    // The start at 4 holds until 64, so at 300 the same reducer, with no further line, reports the
    // activity as unconfirmed.
    EXPECT_EQ(reducer.snapshot(at(300)).evidenceLabel, u"Recent activity is unconfirmed"_s);
}

TEST(CodexActivityReducer, TheSnapshotExpiresAfterTheLeaseOfItsPhase)
{
    const QString threadID = QString::fromStdString(thread);
    CodexActivityReducer reducer;
    // An unknown phase has nothing that could run out, hence no expiry.
    EXPECT_EQ(reducer.snapshot(at(0)).expiresAt, std::nullopt);
    reducer.consume(started("a", 0), threadID);
    auto snapshot = reducer.snapshot(at(10));
    // The expiry counts from the event, not from the snapshot: 0 + 60 gives 60, although the
    // snapshot is made at 10.
    EXPECT_EQ(snapshot.expiresAt, at(60));
    EXPECT_EQ(snapshot.phaseAt(at(60)), SessionPhase::running);
    EXPECT_EQ(snapshot.phaseAt(at(60.001)), SessionPhase::unknown);
    reducer.consume(completed("a", 20), threadID);
    // A completion has the longer lease of 120 s, so 20 + 120 gives 140.
    EXPECT_EQ(reducer.snapshot(at(21)).expiresAt, at(140));
    // An expired snapshot still names when it expired.
    EXPECT_EQ(reducer.snapshot(at(500)).expiresAt, at(140));
}

} // namespace

} // namespace codexActivityReducerTest
