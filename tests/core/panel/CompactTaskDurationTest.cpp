/*
 * Checks the run time text that the compact panel shows for a task. Each case starts from a
 * fixture task, sets its start and sometimes its end relative to a fixed `now`, and passes it to
 * `CompactTaskDuration::label()`, which returns the text, a tool tip and a placeholder flag.
 * `counts()` is checked beside it: true for a started run without an end, false once an end is set
 * or when no start is known.
 */
#include "core/panel/CompactTaskDuration.h"

#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/core/panel/PanelTaskFixtures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace compactTaskDurationTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = panelNow;

// Sets a start but no end, so the run still lasts at `now`; the fixture task itself has no start.
LiveTaskDetail started(double secondsAgo)
{
    LiveTaskDetail task = runningTask(u"codex-live:1"_s, AgentProvider::codex);
    task.runStartedAt = now - secondsAgo;
    return task;
}

TEST(CompactTaskDurationTest, RunningTimeTable)
{
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    // Seconds are cut off, not rounded: 59.9 gives 0:59 and 3599.99 gives 59:59, not an hour. The
    // hour field appears from 3600 s on and is not wrapped into days, so 360000 s reads 100:00:00.
    const struct
    {
        double seconds;
        const char16_t* text;
    } cases[] = {{0, u"已运行 0:00"},       {59.9, u"已运行 0:59"},    {3599.99, u"已运行 59:59"},
                 {3600, u"已运行 1:00:00"}, {3661, u"已运行 1:01:01"}, {360000, u"已运行 100:00:00"}};
    for (const auto& item : cases) {
        const auto label = CompactTaskDuration::label(started(item.seconds), now);
        EXPECT_EQ(label.text, QString::fromUtf16(item.text)) << item.seconds;
        EXPECT_FALSE(label.isPlaceholder);
        EXPECT_TRUE(label.toolTip.startsWith(u"本轮开始于 "_s)) << label.toolTip.toStdString();
    }
}

TEST(CompactTaskDurationTest, HugeRunTimesUseSixtyFourBits)
{
    LiveTaskDetail task = started(0);
    // A start of 0 makes the run time equal to the end, so the power of two reaches the formatter
    // unrounded.
    task.runStartedAt = 0;
    // 2^62 s is 1281023894007607 whole hours with 2704 s left over, which is 45 min 4 s.
    task.runEndedAt = std::ldexp(1.0, 62);
    EXPECT_EQ(CompactTaskDuration::label(task, now).text, u"用时 1281023894007607:45:04"_s);
    // 2^63 is one more than a signed 64-bit integer can hold, so the label must give up before
    // converting; infinity below takes the same way out.
    task.runEndedAt = std::ldexp(1.0, 63);
    EXPECT_TRUE(CompactTaskDuration::label(task, now).isPlaceholder);
    task.runEndedAt = HUGE_VAL;
    EXPECT_TRUE(CompactTaskDuration::label(task, now).isPlaceholder);
}

TEST(CompactTaskDurationTest, EndedAndUnknownRuns)
{
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    LiveTaskDetail ended = started(100);
    // Started 100 s ago and ended 10 s ago: the end replaces `now` in the subtraction, giving 90
    // s, or 1:30, and the wording changes from running to taken.
    ended.runEndedAt = now - 10;
    EXPECT_EQ(CompactTaskDuration::label(ended, now).text, u"用时 1:30"_s);
    EXPECT_FALSE(CompactTaskDuration::counts(ended));
    EXPECT_TRUE(CompactTaskDuration::counts(started(1)));

    // Without a start there is nothing to subtract from, so the label is a dash marked as
    // placeholder, and the tool tip says that the run time is not confirmed yet.
    const auto none = CompactTaskDuration::label(runningTask(u"x"_s, AgentProvider::codex), now);
    EXPECT_EQ(none.text, u"\u2014"_s);
    EXPECT_TRUE(none.isPlaceholder);
    EXPECT_EQ(none.toolTip, u"本任务运行时长尚未确认"_s);
    EXPECT_FALSE(CompactTaskDuration::counts(runningTask(u"x"_s, AgentProvider::codex)));

    // This second guard takes over while the Chinese one is still in scope; the label is worded in
    // the language set at the time of the call.
    SharedLanguage english(LuneLanguage::english);
    EXPECT_EQ(CompactTaskDuration::label(started(59.9), now).text, u"Running for 0:59"_s);
}

} // namespace

} // namespace compactTaskDurationTest
