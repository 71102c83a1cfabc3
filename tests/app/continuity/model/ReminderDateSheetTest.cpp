/*
 * Tests the sheet on which a reminder's date and time are picked: the time it proposes, how picks
 * are cut to the minute, when saving is possible and which message explains the choice. The static
 * time functions are checked on their own; the other tests drive one sheet over the fake store,
 * with the zone fixed to UTC and the clock set in SetUp. The sheet compares its chosen time with
 * that clock, so tests move either of them. A save goes to the store as a changed record, followed
 * by opening it.
 */
#include "ContinuityFixture.h"
#include "app/continuity/ReminderDateSheetModel.h"
#include "tests/core/storage/ScopedLanguage.h"

#include <QDateTime>
#include <QSignalSpy>

namespace ferrolune::test::reminderDateSheetTest {
namespace {

using namespace Qt::StringLiterals;
using State = ContinuityRecord::State;

const QTimeZone utc = QTimeZone::utc();

// A moment in March 2026: at(10, 14, 7, 31) is the 10th at 14:07:31 UTC. The subtraction moves
// Unix seconds to the reference point that Instant counts from.
Instant at(int day, int hour, int minute, int second = 0)
{
    return Instant(QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), utc).toSecsSinceEpoch()) -
           unixEpochToReferenceSeconds;
}

TEST(ReminderDateSheetTimes, ProposesAFutureMinuteOnly)
{
    ContinuityRecord record;
    // With no reminder, the proposal is the same minute one day on, without seconds.
    EXPECT_EQ(ReminderDateSheetModel::initialDate(record, at(10, 14, 7, 31), utc), at(11, 14, 7));
    record.remindAt = at(10, 10, 30, 45);
    EXPECT_EQ(ReminderDateSheetModel::initialDate(record, at(10, 9, 0), utc), at(10, 10, 30));
    // 10:30:45 is still ahead of 10:30:20, but cut to the minute it is 10:30:00 and past, so the
    // proposal moves to the next day.
    EXPECT_EQ(ReminderDateSheetModel::initialDate(record, at(10, 10, 30, 20), utc), at(11, 10, 30));
    EXPECT_EQ(ReminderDateSheetModel::minuteStart(at(10, 9, 15, 30) + 0.25, utc), at(10, 9, 15));
}

class ReminderDateSheetTest : public ContinuityTest
{
protected:
    void SetUp() override
    {
        store->clock = at(10, 14, 7, 31);
        store->next.page<ContinuityIntents>().preferences = {
            .remindersEnabled = true, .quietHoursEnabled = true, .quietStartHour = 22, .quietEndHour = 9};
        ContinuityRecord record = makeRecord(u"r"_s);
        record.goal = u"old goal"_s;
        store->next.detail.visibleRecords = {record};
        // Set before the record is named, so that the proposed time is worked out in UTC.
        sheet.setTimeZone(utc);
        sheet.setStore(store.get());
        sheet.setRecordID(u"r"_s);
    }

    ReminderDateSheetModel sheet;
};

TEST_F(ReminderDateSheetTest, PickedTimesDropTheirSeconds)
{
    EXPECT_EQ(sheet.selectedDate(), at(11, 14, 7));
    sheet.setSelectedDate(at(11, 9, 15, 30));
    EXPECT_EQ(sheet.selectedDate(), at(11, 9, 15));
    // setTime() keeps the day, and setDay() below keeps the time.
    sheet.setTime(18, 45);
    EXPECT_EQ(sheet.selectedDate(), at(11, 18, 45));
    sheet.setDay(2026, 3, 20);
    EXPECT_EQ(sheet.selectedDate(), at(20, 18, 45));
    EXPECT_EQ(sheet.parts().minute, 45);
}

// The calendar's header is written as each language writes a month, and follows a switch.
TEST_F(ReminderDateSheetTest, TheMonthTitleFollowsTheLanguage)
{
    sheet.setDay(2026, 12, 5);
    EXPECT_EQ(sheet.monthTitle(), u"2026年12月"_s);
    QSignalSpy changed(&sheet, &ReminderDateSheetModel::changed);
    {
        const ScopedLanguage english(LuneLanguage::english);
        EXPECT_FALSE(changed.isEmpty());
        EXPECT_EQ(sheet.monthTitle(), u"December 2026"_s);
    }
    // The English scope has ended, so the title is Chinese again.
    sheet.setDay(2027, 1, 5);
    EXPECT_EQ(sheet.monthTitle(), u"2027年1月"_s);
}

TEST_F(ReminderDateSheetTest, APassingMinuteDisablesSave)
{
    // 29 seconds ahead of the clock. Once the clock reaches 14:08 exactly, the time can't be
    // saved: it has to be later, not equal.
    sheet.setSelectedDate(at(10, 14, 8));
    EXPECT_TRUE(sheet.canSave());
    store->clock = at(10, 14, 8);
    // The clock is moved without a publish(); tick() makes the sheet compare again.
    sheet.tick();
    EXPECT_FALSE(sheet.canSave());
    EXPECT_EQ(sheet.message(), u"请选择晚于当前时间的日期和时间。"_s);
}

TEST_F(ReminderDateSheetTest, SevenMessages)
{
    sheet.setSelectedDate(at(11, 12, 0));
    EXPECT_EQ(sheet.message(), u"保存后，状态设为“稍后提醒”。"_s);
    EXPECT_EQ(sheet.messageKind(), u"note"_s);
    // Inside the quiet hours from 22 to 9, which cross midnight.
    sheet.setSelectedDate(at(11, 23, 0));
    EXPECT_EQ(sheet.message(), u"所选时间在免打扰时段内，将在免打扰结束后于应用内显示。"_s);
    // The time is still 23:00, so the reminders-off message outranks the quiet-hours one, yet
    // saving stays possible.
    store->next.page<ContinuityIntents>().preferences.remindersEnabled = false;
    store->publish();
    EXPECT_EQ(sheet.message(), u"当前已关闭提醒。时间仍会保存，开启设置中的提醒后才会显示。"_s);
    EXPECT_EQ(sheet.messageKind(), u"amber"_s);
    EXPECT_TRUE(sheet.canSave());
    // A past time outranks that in turn, and trying to save it changes the wording of the message.
    sheet.setSelectedDate(at(9, 12, 0));
    EXPECT_EQ(sheet.message(), u"请选择晚于当前时间的日期和时间。"_s);
    EXPECT_FALSE(sheet.save());
    EXPECT_EQ(sheet.message(), u"所选时间已过去，请重新选择未来时间。"_s);
    sheet.setSelectedDate(at(11, 12, 0));
    store->next.sessions.showingDemoData = true;
    store->publish();
    EXPECT_EQ(sheet.message(), u"这条记录已不在当前列表，请取消后重新打开。"_s);
    EXPECT_EQ(sheet.recordTitle(), u"r"_s);
    EXPECT_FALSE(sheet.canSave());
    // The record is still absent because of demo mode, so this shows that a storage error outranks
    // a missing record.
    store->next.detail.storageError = u"x"_s;
    store->publish();
    EXPECT_EQ(sheet.message(), u"本地记录目前无法保存。原记录仍保留，请取消后处理存储问题。"_s);
    EXPECT_EQ(sheet.messageKind(), u"warning"_s);
    store->next.sessions.showingDemoData = false;
    store->next.detail.storageError.reset();
    store->updateAccepts = false;
    store->next.page<ContinuityIntents>().preferences.remindersEnabled = true;
    store->publish();
    EXPECT_FALSE(sheet.save());
    EXPECT_EQ(sheet.message(), u"未能保存提醒时间，原记录未改动。请重试或取消。"_s);
    // Changing the time clears it.
    sheet.setSelectedDate(at(11, 13, 0));
    EXPECT_EQ(sheet.message(), u"保存后，状态设为“稍后提醒”。"_s);
}

TEST_F(ReminderDateSheetTest, SavesOntoTheStoresCurrentRecordAndOpensIt)
{
    // Changed after the sheet was opened on old goal: the save must build on the store's record,
    // not on a copy from the opening.
    store->next.detail.visibleRecords[0].goal = u"edited elsewhere"_s;
    store->publish();
    sheet.setSelectedDate(at(12, 8, 30));
    ASSERT_TRUE(sheet.save());
    const ContinuityRecord saved = store->recordArguments.constLast();
    EXPECT_EQ(saved.goal, u"edited elsewhere"_s);
    EXPECT_EQ(saved.state, State::snoozed);
    EXPECT_EQ(saved.remindAt, at(12, 8, 30));
    EXPECT_EQ(saved.savedAt, store->clock);
    EXPECT_EQ(store->calls.constLast(), (WorkbenchCall{WorkbenchIntent::openRecord, {u"r"_s}}));
}

} // namespace
} // namespace ferrolune::test::reminderDateSheetTest
