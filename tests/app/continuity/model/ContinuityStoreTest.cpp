// The continuity page's models over the real store and its files, through the workbench adapter.
#include "app/continuity/ContinuityEditorModel.h"
#include "app/continuity/ContinuityPageModel.h"
#include "app/continuity/ReminderDateSheetModel.h"
#include "app/continuity/ReminderSectionModel.h"
#include "app/design/LuneAppSettings.h"
#include "app/store/ContinuityRecords.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "app/workbench/WorkbenchModel.h"
#include "core/continuity/ReminderInbox.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QFile>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace ferrolune::test::continuityStoreTest {
namespace {

using namespace Qt::StringLiterals;
using State = ContinuityRecord::State;

// The store with the real reminder inbox over its file.
FerroluneStore& buildWithInbox(StoreOverFakes& fakes)
{
    // Set before build(), so that the store is built with it.
    fakes.services().reminderInbox = [](const QString& file) {
        return std::make_unique<ReminderInbox>(file);
    };
    return fakes.build();
}

// Runs the page over a store that keeps real files in a temporary directory. store() and records()
// reach the store behind the workbench, so a test can act on either side and compare it with what
// the page shows.
class ContinuityStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakes.build();
        // The records these tests expect on the page are real ones, which it would not list in
        // demo mode.
        store().sessionSources()->setShowingDemoData(false);
        page.setStore(&workbench);
    }

    FerroluneStore& store() { return fakes.store(); }
    ContinuityRecords& records() { return *store().continuityRecords(); }
    // Ids as the page's list model hands them out, in row order and after its filter.
    QStringList listed()
    {
        QStringList ids;
        for (int row = 0; row < page.records()->rowCount(); ++row)
            ids.append(page.records()
                           ->data(page.records()->index(row), ContinuityRecordList::recordIdRole)
                           .toString());
        return ids;
    }

    // Declaration order matters: fakes needs the directory's path, workbench needs the built
    // store, and page is destroyed first, before the workbench it is attached to.
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    LuneAppSettings settings{nullptr};
    FerroluneWorkbenchStore workbench{buildWithInbox(fakes), settings};
    ContinuityPageModel page;
};

TEST_F(ContinuityStoreTest, ASessionSavedForLaterIsListedAndSelected)
{
    AgentSession session = makeSession(u"s"_s, fakes.clock->now() - 60);
    session.summary = u"half done"_s;
    store().sessionSources()->setSessions({session});
    workbench.sessions().saveForLater(session);
    // An assertion, because constFirst() below needs a record. The id is read back since
    // saveForLater() is not given one.
    ASSERT_EQ(records().visibleRecords().size(), 1);
    const QString id = records().visibleRecords().constFirst().id;
    workbench.continuity().openRecord(id);
    EXPECT_EQ(page.filter(), u"待续接"_s);
    EXPECT_EQ(listed(), QStringList{id});
    EXPECT_EQ(page.currentRecordID(), id);
    EXPECT_EQ(page.pane(), u"record"_s);
}

TEST_F(ContinuityStoreTest, TheFootersClickListsWhatItCounts)
{
    const Instant now = fakes.clock->now();
    QList<ContinuityRecord> stored;
    // Two reminders are due; demo-due is past its time as well but belongs to demo mode, and later
    // lies an hour ahead. The footer must arrive at 2.
    for (const auto& [id, demo] : {std::pair{u"due-1"_s, false}, std::pair{u"due-2"_s, false},
                                   std::pair{u"demo-due"_s, true}, std::pair{u"later"_s, false}}) {
        ContinuityRecord record;
        record.id = id;
        record.title = id;
        record.isDemo = demo;
        record.state = State::snoozed;
        record.lastProgressAt = now - 60;
        record.remindAt = id == u"later" ? now + 3600 : now - 60;
        stored.append(record);
    }
    // With quiet hours off, the two count as due whatever hour the fake clock stands at.
    records().setPreferences(
        {.remindersEnabled = true, .quietHoursEnabled = false, .quietStartHour = 22, .quietEndHour = 9});
    ASSERT_TRUE(records().persist(stored, records().preferences()));
    // persist() was called on the records directly, so the workbench is refreshed before a window
    // model reads from it.
    workbench.window().refresh();

    WorkbenchModel window;
    window.setStore(&workbench);
    EXPECT_EQ(window.footer().reminderText, u"2 件事待回看"_s);
    // Opening the reminder selects the first due record and moves the page to the filter that
    // lists snoozed ones.
    window.openReminder();
    EXPECT_EQ(page.filter(), u"待续接"_s);
    EXPECT_EQ(page.currentRecordID(), u"due-1"_s);
    EXPECT_TRUE(listed().contains(u"due-1"_s));
    // later is snoozed too and can be listed beside them, hence contains() and not an exact list.
    EXPECT_TRUE(listed().contains(u"due-2"_s));
}

TEST_F(ContinuityStoreTest, TheEditorKeepsAReminderSetMeanwhile)
{
    ContinuityRecord record;
    record.id = u"r"_s;
    record.title = u"Title"_s;
    ASSERT_TRUE(records().persist({record}, records().preferences()));
    ContinuityEditorModel editor;
    editor.setStore(&workbench);
    // The draft is taken here, while the record has no reminder yet.
    editor.setRecordID(u"r"_s);
    // "明天提醒我" in the panel while the editor is open.
    records().setRecordState(records().visibleRecords().constFirst(), State::snoozed);
    editor.setField(u"goal"_s, u"a goal"_s);
    ASSERT_TRUE(editor.save());
    const ContinuityRecord saved = records().visibleRecords().constFirst();
    EXPECT_EQ(saved.state, State::snoozed);
    // remindAt is optional; its presence is enough here, as the exact time is left to
    // setRecordState().
    EXPECT_TRUE(saved.remindAt);
    EXPECT_EQ(saved.goal, u"a goal"_s);
    // Reads the file itself, to show that the goal has reached the disk and not just the records
    // in memory.
    QFile file(QString::fromStdString(directory.path()) + u"/workspace.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("a goal"));
}

// Each action of the continuity pages says in its toast what it did, and no two say the same.
TEST_F(ContinuityStoreTest, EveryActionToastsWhatItDid)
{
    const Instant now = fakes.clock->now();
    AgentSession session = makeSession(u"s"_s, now - 60);
    store().sessionSources()->setSessions({session});
    // Quiet hours are off here as well, so the due reminder of the snoozed case is not held back
    // by the clock's hour.
    records().setPreferences(
        {.remindersEnabled = true, .quietHoursEnabled = false, .quietStartHour = 22, .quietEndHour = 9});
    ReminderSectionModel section;
    section.setStore(&workbench);
    ContinuityEditorModel editor;
    editor.setStore(&workbench);
    ReminderDateSheetModel sheet;
    sheet.setStore(&workbench);

    struct Case
    {
        const char* action;
        // The record "r" as stored before the action; due when it is snoozed.
        State state;
        // The lambdas hold the local models by reference, so they must run within this test.
        std::function<void()> act;
        QString toast;
    };
    // The two saves of session s differ by the state of r, which is linked to s: with r completed
    // the progress is saved, with r active the existing record is opened.
    const Case cases[] = {
        {"remind me tomorrow", State::active, [&] { section.chooseMenuItem(0); }, u"明天会再提醒这件事"_s},
        {"park for now", State::active, [&] { section.chooseMenuItem(2); },
         u"已搁置这件事，需要时可重新关注"_s},
        {"mark as finished", State::active, [&] { section.chooseMenuItem(3); }, u"已标记为收尾"_s},
        {"follow up again", State::parked, [&] { section.chooseMenuItem(4); }, u"已重新关注这件事"_s},
        {"handle a due reminder", State::snoozed, [&] { section.acknowledge(); },
         u"已处理这次提醒，续接记录仍保留"_s},
        {"reload reminder status", State::active, [&] { section.reload(); }, u"已重新读取提醒状态"_s},
        {"edit the record", State::active,
         [&] {
             // The draft is given a change first; whether save() succeeded is judged by the toast.
             editor.setField(u"goal"_s, u"a goal"_s);
             editor.save();
         },
         u"进度已保存"_s},
        {"choose a reminder time", State::active, [&] { sheet.save(); }, u"提醒时间已保存"_s},
        {"save a session for later", State::completed, [&] { workbench.sessions().saveForLater(session); },
         u"进度已保存到本机"_s},
        {"save a session already saved", State::active, [&] { workbench.sessions().saveForLater(session); },
         u"已打开这条进度记录"_s},
    };
    QStringList said;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.action);
        // Each case is given a fresh r in the state it asks for, so what an earlier action did to
        // r does not carry over.
        ContinuityRecord record;
        record.id = u"r"_s;
        record.title = u"r"_s;
        record.sourceSessionIDs = {u"s"_s};
        record.state = test.state;
        record.lastProgressAt = now - 120;
        // acknowledge() needs a reminder that is already due, here by 60 seconds.
        if (test.state == State::snoozed)
            record.remindAt = now - 60;
        ASSERT_TRUE(records().persist({record}, records().preferences()));
        workbench.window().refresh();
        section.setRecordID(u"r"_s);
        editor.setRecordID(u"r"_s);
        sheet.setRecordID(u"r"_s);
        // Created after the setup, so it counts signals from the action alone.
        QSignalSpy toasts(&store(), &FerroluneStore::toastChanged);
        test.act();
        // toast() may still hold the text of the previous case; the signal shows that this action
        // changed it.
        ASSERT_FALSE(toasts.isEmpty());
        EXPECT_EQ(store().toast(), test.toast);
        EXPECT_FALSE(said.contains(test.toast));
        said.append(test.toast);
    }
}

} // namespace
} // namespace ferrolune::test::continuityStoreTest
