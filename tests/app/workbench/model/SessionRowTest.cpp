/*
 * Checks the values a session row works out for itself: why it needs attention, which time it
 * shows, its spoken label and when two rows count as equal. Rows are filled by hand, mostly
 * without a store or model. Equality matters most to a maintainer, because it decides which
 * differences are worth a redraw: a collapsed row leaves out the details of its live activity that
 * it does not show.
 */
#include "app/workbench/SessionRow.h"

#include "WorkbenchFixture.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune::test::sessionRowTest {
namespace {

using namespace Qt::StringLiterals;

TEST(SessionRow, AttentionReasonFollowsPhaseAndNextStep)
{
    struct Case
    {
        SessionPhase phase;
        std::optional<QString> nextStep;
        std::optional<QString> reason;
    };
    // A next step replaces the standard reason only in a phase that needs the user, and only if it
    // holds more than white space. It is then returned untrimmed, as the failed case with its
    // outer spaces shows. Running, ended and unknown give no reason, even with a next step.
    const Case cases[] = {
        {SessionPhase::waitingForUser, std::nullopt, u"等你补充信息"_s},
        {SessionPhase::waitingForApproval, std::nullopt, u"下一步需要你确认"_s},
        {SessionPhase::failed, std::nullopt, u"回到来源查看问题"_s},
        {SessionPhase::waitingForUser, u" \n\t "_s, u"等你补充信息"_s},
        {SessionPhase::failed, u"  look at the log  "_s, u"  look at the log  "_s},
        {SessionPhase::running, u"next"_s, std::nullopt},
        {SessionPhase::turnEnded, u"next"_s, std::nullopt},
        {SessionPhase::unknown, u"next"_s, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SessionRow row;
        row.session = makeSession(u"a"_s);
        row.session.nextStep = testCase.nextStep;
        row.phase = testCase.phase;
        EXPECT_EQ(row.attentionReason(), testCase.reason) << rawValue(testCase.phase);
    }
}

TEST(SessionRow, TimeOnlyForActivityAfter1970)
{
    SessionRow row;
    EXPECT_FALSE(row.shownActivityAt());
    // The limit is exclusive: the first moment of 1970 counts as no time, and one second later is
    // the earliest that is shown.
    row.liveTask = taskAt(-unixEpochToReferenceSeconds);
    EXPECT_FALSE(row.shownActivityAt());
    row.liveTask = taskAt(-unixEpochToReferenceSeconds + 1);
    EXPECT_EQ(row.shownActivityAt(), -unixEpochToReferenceSeconds + 1);
    row.liveTask->lastActivityAt.reset();
    EXPECT_FALSE(row.shownActivityAt());
}

TEST(SessionRow, LastActiveIsTheLiveActivityElseTheUpdateTime)
{
    // Despite its name this is the start of 1970 itself, the last value that is still rejected.
    constexpr Instant before1970 = -unixEpochToReferenceSeconds;
    struct Case
    {
        const char* name;
        Instant updatedAt;
        std::optional<Instant> activityAt;
        std::optional<Instant> shown;
    };
    // The activity is tried first, then the update time, each under the same limit. With 500 and
    // 900 the result is 900; with an activity at the limit it falls back to 500; with both there
    // it is empty.
    const Case cases[] = {
        {"update only", 500, std::nullopt, 500},
        {"live activity wins", 500, 900, 900},
        {"live activity before 1970 falls back", 500, before1970, 500},
        {"nothing after 1970", before1970, before1970, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SessionRow row;
        row.session = makeSession(u"a"_s);
        row.session.updatedAt = testCase.updatedAt;
        if (testCase.activityAt)
            row.liveTask = taskAt(*testCase.activityAt);
        EXPECT_EQ(row.lastActiveAt(), testCase.shown) << testCase.name;
    }
}

TEST(SessionRow, AccessibilityLabelJoinsInTheInterfaceLanguage)
{
    SessionRow row;
    // A title's own braces are text, not placeholders.
    row.session = makeSession(u"Fix {1} build"_s, AgentProvider::claude);
    row.phase = SessionPhase::waitingForUser;
    EXPECT_EQ(row.accessibilityLabel(),
              u"Fix {1} build、Claude Code、"_s + label(SessionPhase::waitingForUser));
    LuneLocalization::shared().setSelection(LuneLanguage::english);
    // Both the label and the phase name are taken while English is selected, since the texts are
    // looked up at the time of the call. Only then is the shared language put back.
    const QString english = row.accessibilityLabel();
    const QString phase = label(SessionPhase::waitingForUser);
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(english, u"Fix {1} build, Claude Code, "_s + phase);
    // A copy imported from a file says so, as its row shows it.
    row.session.evidence = EvidenceKind::imported;
    EXPECT_EQ(row.accessibilityLabel(),
              u"Fix {1} build、已导入、Claude Code、"_s + label(SessionPhase::waitingForUser));
}

TEST(SessionRow, CollapsedRowIgnoresActivityButItsLastTime)
{
    SessionRow row;
    row.session = makeSession(u"a"_s);
    row.liveTask = taskAt(100);
    SessionRow other = row;
    other.liveTask->evidenceLabel = u"another witness"_s;
    EXPECT_EQ(row, other);
    // Expanding both rows, with nothing else changed, brings the differing evidence text into the
    // comparison.
    other.expanded = row.expanded = true;
    EXPECT_NE(row, other);

    // Copied while expanded, so both rows are collapsed again before the times 100 and 200 are
    // compared.
    SessionRow later = row;
    later.expanded = row.expanded = false;
    later.liveTask->lastActivityAt = 200;
    EXPECT_NE(row, later);

    // An activity without a time equals no activity while collapsed, not while expanded.
    SessionRow timeless = row;
    timeless.liveTask->lastActivityAt.reset();
    SessionRow absent = row;
    absent.liveTask.reset();
    EXPECT_EQ(timeless, absent);
    timeless.expanded = absent.expanded = true;
    EXPECT_NE(timeless, absent);
}

TEST(SessionRow, EveryShownInputCounts)
{
    SessionRow base;
    base.session = makeSession(u"a"_s);
    // Six equal copies, each then changed in one place, so an inequality can only come from that
    // one field. A new field that the row shows needs another copy here.
    std::vector<SessionRow> changed(6, base);
    FakeWorkbenchStore other;
    // Stores are compared by identity: the other one was set up no differently.
    changed[0].store = &other;
    changed[1].session.summary = u"new"_s;
    changed[2].phase = SessionPhase::running;
    changed[3].selected = true;
    changed[4].expanded = true;
    changed[5].activityTimeText = u"刚刚"_s;
    for (std::size_t index = 0; index < changed.size(); ++index)
        EXPECT_NE(base, changed[index]) << index;
}

} // namespace
} // namespace ferrolune::test::sessionRowTest
