/*
 * Covers how the continuity editor turns a draft into a saved record: splitting text into lines,
 * trimming, dating progress, and merging with what the store holds by then. The fixture opens
 * record r in an editor over the fake store; a test changes fields, calls save() and reads the
 * record the fake was handed. Changes made meanwhile are played by altering next and publishing.
 * Attaching the store comes before naming the record, and naming an empty id and then r again
 * opens it anew.
 */
#include "ContinuityFixture.h"
#include "app/continuity/ContinuityEditorModel.h"

namespace ferrolune::test::continuityEditorTest {
namespace {

using namespace Qt::StringLiterals;
using State = ContinuityRecord::State;

TEST(ContinuityEditorLines, TrimsSpacesAndTabsAndDropsEmptyLines)
{
    EXPECT_EQ(ContinuityEditorModel::lines(u" a \n\n b\t\n"_s), (QStringList{u"a"_s, u"b"_s}));
    // A carriage return does not split: it stays inside its item.
    EXPECT_EQ(ContinuityEditorModel::lines(u"x\ry\n"_s), QStringList{u"x\ry"_s});
    // Duplicates stay, and the ideographic space U+3000 is trimmed like an ordinary one.
    EXPECT_EQ(ContinuityEditorModel::lines(u"same\nsame\n\u3000wide\u3000"_s),
              (QStringList{u"same"_s, u"same"_s, u"wide"_s}));
    EXPECT_TRUE(ContinuityEditorModel::lines(u" \t\n\n"_s).isEmpty());
}

class ContinuityEditorTest : public ContinuityTest
{
protected:
    void SetUp() override
    {
        ContinuityRecord record = makeRecord(u"r"_s);
        record.title = u"Title"_s;
        record.lastProgress = u"stopped here"_s;
        record.lastProgressAt = 100;
        record.savedAt = 100;
        record.evidence = EvidenceKind::agentReported;
        // s appears twice and unknown has no session, which the unticking test relies on.
        record.sourceSessionIDs = {u"s"_s, u"unknown"_s, u"s"_s};
        store->next.detail.visibleRecords = {record};
        AgentSession session;
        session.id = u"s"_s;
        store->next.sessions.sessions = {session};
        editor.setStore(store.get());
        editor.setRecordID(u"r"_s);
    }

    // Needs an accepted save first, since constLast() must not be called on an empty list.
    ContinuityRecord saved() const { return store->recordArguments.constLast(); }

    ContinuityEditorModel editor;
};

TEST_F(ContinuityEditorTest, BlankTitleDisablesSaveAndTitleIsTrimmed)
{
    editor.setField(u"title"_s, u"  \n "_s);
    EXPECT_FALSE(editor.canSave());
    EXPECT_FALSE(editor.save());
    EXPECT_TRUE(store->calls.isEmpty());
    editor.setField(u"title"_s, u"  New \n"_s);
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(saved().title, u"New"_s);
    // Saving by hand replaces the agentReported evidence the record was opened with.
    EXPECT_EQ(saved().evidence, EvidenceKind::userConfirmed);
}

TEST_F(ContinuityEditorTest, OnlyAChangedProgressCountsAsProgress)
{
    editor.setField(u"goal"_s, u"a goal"_s);
    editor.setField(u"progress"_s, u"changed"_s);
    // The progress is back at its opening text, so lastProgressAt keeps 100 while savedAt moves to
    // the clock.
    editor.setField(u"progress"_s, u"stopped here"_s);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(saved().lastProgressAt, 100);
    EXPECT_EQ(saved().savedAt, store->clock);
    EXPECT_EQ(saved().goal, u"a goal"_s);

    editor.setRecordID({});
    editor.setRecordID(u"r"_s);
    editor.setField(u"progress"_s, u"further"_s);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(saved().lastProgressAt, store->clock);
}

TEST_F(ContinuityEditorTest, UntickingRemovesEveryOccurrenceAndKeepsUnknownIDs)
{
    EXPECT_TRUE(editor.sessions().constFirst().checked);
    editor.setLinked(u"s"_s, false);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(saved().sourceSessionIDs, QStringList{u"unknown"_s});
}

TEST_F(ContinuityEditorTest, AStateSetMeanwhileSurvivesTheSave)
{
    // State and reminder time are not part of the draft: the save takes them from the store's
    // present record and does not count their change as a conflict.
    store->next.detail.visibleRecords[0].state = State::snoozed;
    store->next.detail.visibleRecords[0].remindAt = store->clock + 86400;
    store->publish();
    editor.setField(u"goal"_s, u"goal"_s);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(saved().state, State::snoozed);
    EXPECT_EQ(saved().remindAt, store->clock + 86400);
    EXPECT_EQ(saved().goal, u"goal"_s);
}

TEST_F(ContinuityEditorTest, AnEditMadeElsewhereIsNotOverwritten)
{
    // The title is a draft field, so a different value in the store blocks the save, even though
    // this editor touched just the goal.
    store->next.detail.visibleRecords[0].title = u"Renamed in another window"_s;
    store->publish();
    editor.setField(u"goal"_s, u"goal"_s);
    EXPECT_FALSE(editor.save());
    EXPECT_TRUE(store->recordArguments.isEmpty());
    EXPECT_EQ(editor.message(), u"这条记录已在其他位置修改，请取消后重新打开。"_s);
}

TEST_F(ContinuityEditorTest, MessagesAndARefusedSave)
{
    // The fake turns the update down; the record itself is valid.
    store->updateAccepts = false;
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(editor.message(), u"未能保存修改，原记录仍保留。请检查存储状态后重试。"_s);

    editor.setRecordID({});
    editor.setRecordID(u"r"_s);
    // r is not a demo record, so demo mode takes it out of the current mode.
    store->next.sessions.showingDemoData = true;
    store->publish();
    EXPECT_EQ(editor.message(), u"这条记录已不在当前模式，请取消后重新打开。"_s);
    EXPECT_FALSE(editor.canSave());
    store->next.sessions.showingDemoData = false;
    store->next.detail.storageError = u"x"_s;
    store->publish();
    EXPECT_EQ(editor.message(), u"本地记录暂时无法保存，原记录仍保留。"_s);
    EXPECT_FALSE(editor.canSave());
}

} // namespace
} // namespace ferrolune::test::continuityEditorTest
