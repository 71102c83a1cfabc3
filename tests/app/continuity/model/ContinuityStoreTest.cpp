// The continuity page's models over the real store and its files, through the workbench adapter.
#include "app/continuity/ContinuityEditorModel.h"
#include "app/continuity/ContinuityPageModel.h"
#include "app/design/LuneAppSettings.h"
#include "app/store/ContinuityRecords.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "app/workbench/WorkbenchModel.h"
#include "core/continuity/ReminderInbox.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ferrolune::test::continuityStoreTest {
namespace {

using namespace Qt::StringLiterals;
using State = ContinuityRecord::State;

// The store with the real reminder inbox over its file.
FerroluneStore& buildWithInbox(StoreOverFakes& fakes)
{
    fakes.services().reminderInbox = [](const QString& file) {
        return std::make_unique<ReminderInbox>(file);
    };
    return fakes.build();
}

class ContinuityStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakes.build();
        store().sessionSources()->setShowingDemoData(false);
        page.setStore(&workbench);
    }

    FerroluneStore& store() { return fakes.store(); }
    ContinuityRecords& records() { return *store().continuityRecords(); }
    QStringList listed()
    {
        QStringList ids;
        for (int row = 0; row < page.records()->rowCount(); ++row)
            ids.append(page.records()
                           ->data(page.records()->index(row), ContinuityRecordList::recordIdRole)
                           .toString());
        return ids;
    }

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
    records().setPreferences(
        {.remindersEnabled = true, .quietHoursEnabled = false, .quietStartHour = 22, .quietEndHour = 9});
    ASSERT_TRUE(records().persist(stored, records().preferences()));
    workbench.window().refresh();

    WorkbenchModel window;
    window.setStore(&workbench);
    EXPECT_EQ(window.footer().reminderText, u"2 件事待回看"_s);
    window.openReminder();
    EXPECT_EQ(page.filter(), u"待续接"_s);
    EXPECT_EQ(page.currentRecordID(), u"due-1"_s);
    EXPECT_TRUE(listed().contains(u"due-1"_s));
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
    editor.setRecordID(u"r"_s);
    // "明天提醒我" in the panel while the editor is open.
    records().setRecordState(records().visibleRecords().constFirst(), State::snoozed);
    editor.setField(u"goal"_s, u"a goal"_s);
    ASSERT_TRUE(editor.save());
    const ContinuityRecord saved = records().visibleRecords().constFirst();
    EXPECT_EQ(saved.state, State::snoozed);
    EXPECT_TRUE(saved.remindAt);
    EXPECT_EQ(saved.goal, u"a goal"_s);
    QFile file(QString::fromStdString(directory.path()) + u"/workspace.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("a goal"));
}

} // namespace
} // namespace ferrolune::test::continuityStoreTest
