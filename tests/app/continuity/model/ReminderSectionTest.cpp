/*
 * Checks which reminder controls a record gets and what the section sends to its store. The first
 * test passes records and times straight to the static controls function, one table row at a time.
 * The others drive a section bound to the fixture's fake store and compare the calls it noted.
 * Where one of them changes store->next after SetUp, it publishes before asking the section again.
 */
#include "ContinuityFixture.h"
#include "app/continuity/ReminderSectionModel.h"

#include <QDateTime>

namespace ferrolune::test::reminderSectionTest {
namespace {

using namespace Qt::StringLiterals;
using State = ContinuityRecord::State;
using Controls = ReminderSectionModel::Controls;

// Passed in explicitly so that quiet hours fall at the same clock times whatever zone the machine
// is in.
const QTimeZone utc = QTimeZone::utc();

// The instant of a UTC time of 2026-03-10.
Instant at(int hour, int minute)
{
    // QDateTime gives seconds since 1970; subtracting the offset moves them to the epoch that
    // Instant counts from.
    return Instant(QDateTime(QDate(2026, 3, 10), QTime(hour, minute), utc).toSecsSinceEpoch()) -
           unixEpochToReferenceSeconds;
}

TEST_F(ContinuityTest, ControlsTakeErrorThenHandledThenDue)
{
    const Instant noon = at(12, 0);
    ContinuityRecord dueAt = makeRecord(u"r"_s);
    dueAt.remindAt = at(3, 0);
    ContinuityRecord inactive = makeRecord(u"r"_s);
    // 259200 seconds is three days of 86400, exactly the age at which this record becomes due; the
    // next one, at 259199, stays hidden.
    inactive.lastProgressAt = noon - 259200;
    ContinuityRecord almost = inactive;
    almost.lastProgressAt = noon - 259199;
    ContinuityRecord parked = dueAt;
    parked.state = State::parked;
    ContinuityRecord snoozed = makeRecord(u"r"_s, State::snoozed);
    // Ten days is far past the three-day limit, so this row shows that inactivity alone does not
    // make a snoozed record due.
    snoozed.lastProgressAt = noon - 10 * 86400;

    const struct
    {
        const char* name;
        ContinuityRecord record;
        Instant now;
        bool acknowledged;
        bool remindersOn;
        bool storageError;
        Controls expected;
    } cases[] = {
        {"due at its time", dueAt, noon, false, true, false, Controls::due},
        {"handled during quiet hours", dueAt, at(23, 0), true, true, false, Controls::handled},
        {"not due during quiet hours", dueAt, at(23, 0), false, true, false, Controls::hidden},
        {"quiet hours end at a tick", dueAt, at(9, 0), false, true, false, Controls::due},
        {"a minute before they end", dueAt, at(8, 59), false, true, false, Controls::hidden},
        {"reminders off, acknowledged", dueAt, noon, true, false, false, Controls::handled},
        {"reminders off", dueAt, noon, false, false, false, Controls::hidden},
        {"parked", parked, noon, false, true, false, Controls::hidden},
        {"snoozed without a time", snoozed, noon, false, true, false, Controls::hidden},
        {"three days without progress", inactive, noon, false, true, false, Controls::due},
        {"one second less", almost, noon, false, true, false, Controls::hidden},
        {"storage error over handled", dueAt, noon, true, true, true, Controls::unavailable},
    };
    for (const auto& test : cases) {
        // The rows share one store, so acknowledgement, switch and error are written for every
        // row, the false cases included. Otherwise an earlier row's value would carry over.
        store->next.page<ContinuityIntents>().acknowledgedRecordIDs =
            test.acknowledged ? QSet<QString>{u"r"_s} : QSet<QString>{};
        store->next.page<ContinuityIntents>().preferences.remindersEnabled = test.remindersOn;
        store->next.page<ContinuityIntents>().reminderError =
            test.storageError ? std::optional(ReminderInboxErrorCase::invalidArchive) : std::nullopt;
        EXPECT_EQ(ReminderSectionModel::controls(store->state(), test.record, test.now, utc), test.expected)
            << test.name;
    }
}

class ReminderSectionTest : public ContinuityTest
{
protected:
    void SetUp() override
    {
        // The record below names two sessions, of which only s2 is in the store. Its activity is
        // 10 seconds old against the record's own progress at 5000, so writing the session's time
        // back would be noticed.
        AgentSession later;
        later.id = u"s2"_s;
        later.updatedAt = store->clock - 10;
        store->next.sessions.sessions = {later};
        ContinuityRecord record = makeRecord(u"r"_s);
        record.lastProgressAt = store->clock - 5000;
        // A minute in the past, with quiet hours off below, makes the reminder due whatever hour
        // the store's clock shows.
        record.remindAt = store->clock - 60;
        record.sourceSessionIDs = {u"gone"_s, u"s2"_s};
        store->next.detail.visibleRecords = {record};
        store->next.page<ContinuityIntents>().preferences.quietHoursEnabled = false;
        section.setStore(store.get());
        section.setRecordID(u"r"_s);
        section.setTimeZone(utc);
    }

    ReminderSectionModel section;
};

TEST_F(ReminderSectionTest, MenuItemsPassTheStoredRecord)
{
    EXPECT_EQ(section.controls(), u"due"_s);
    QList<WorkbenchCall> expected;
    // Five menu items give four state changes in this order; the remaining one makes no store call
    // and emits scheduleRequested with the record's ID.
    for (const QString& state : {u"snoozed"_s, u"parked"_s, u"completed"_s, u"active"_s})
        expected.append({WorkbenchIntent::setRecordState, {u"r"_s, state}});
    QStringList requested;
    QObject::connect(&section, &ReminderSectionModel::scheduleRequested,
                     [&](const QString& id) { requested.append(id); });
    for (const int item : {0, 1, 2, 3, 4})
        section.chooseMenuItem(item);
    EXPECT_EQ(store->calls, expected);
    EXPECT_EQ(requested, QStringList{u"r"_s});
    // Never the effective record: the linked session's later activity is not written back.
    for (const ContinuityRecord& passed : store->recordArguments)
        EXPECT_EQ(passed, store->next.detail.visibleRecords.constFirst());
}

TEST_F(ReminderSectionTest, StorageErrorDisablesAcknowledgeRestoreAndMenuOnly)
{
    // The ID "gone" comes first but matches no session, so the target is s2.
    EXPECT_EQ(section.openTarget(), u"s2"_s);
    section.acknowledge();
    EXPECT_EQ(store->calls, (QList<WorkbenchCall>{{WorkbenchIntent::acknowledgeReminder, {u"r"_s}}}));

    store->next.detail.storageError = u"disk full"_s;
    store->publish();
    // Drops the acknowledge call made above, so the final comparison sees just what still gets
    // through after the error.
    store->calls.clear();
    EXPECT_FALSE(section.canEdit());
    section.acknowledge();
    section.restore();
    section.chooseMenuItem(0);
    section.openLinked();
    section.reload();
    EXPECT_EQ(store->calls, (QList<WorkbenchCall>{{WorkbenchIntent::openSession, {u"s2"_s}},
                                                  {WorkbenchIntent::reloadReminderInbox}}));
}

TEST_F(ReminderSectionTest, ErrorTextAndReminderLine)
{
    store->next.window.showSettings = false;
    EXPECT_TRUE(section.reminderLine().startsWith(u"提醒时间 · "_s));
    // This error sits on the continuity page's state, not in detail.storageError. It turns the due
    // controls into unavailable, and the text joins the cause and its consequence with one space.
    store->next.page<ContinuityIntents>().reminderError = ReminderInboxErrorCase::changedOnDisk;
    store->publish();
    EXPECT_EQ(section.controls(), u"unavailable"_s);
    EXPECT_EQ(
        section.errorText(),
        u"提醒处理记录已在其他位置变更，请重新读取后再试。 恢复前不显示到期提醒，记下的进度仍可查看。"_s);
}

} // namespace
} // namespace ferrolune::test::reminderSectionTest
