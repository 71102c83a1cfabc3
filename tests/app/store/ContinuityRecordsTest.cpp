/*
 * Checks how continuity records are opened, changed and saved to workspace.json. Each test builds
 * a store over fakes and a temporary directory, switches it to real data, acts through
 * ContinuityRecords and then looks at the records, the toast, the page or the bytes of the file.
 * Most starting records are put in with persist(), which takes the whole list along with the
 * preferences. Demo and real records can sit in the same list, but opening and editing are limited
 * to the mode on show. The tests of a refused change check both the message and that the held
 * records stayed as they were.
 */
#include "app/store/FerroluneStore.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ferrolune::test::continuityRecordsTest {
namespace {

using namespace Qt::StringLiterals;

ContinuityRecord record(const QString& id, ContinuityRecord::State state = ContinuityRecord::State::active,
                        bool demo = false)
{
    ContinuityRecord made;
    made.id = id;
    made.title = id;
    made.state = state;
    made.isDemo = demo;
    return made;
}

QStringList recordIDs(const QList<ContinuityRecord>& records)
{
    // Keeps the order of the list, so a comparison also fails when records change places.
    QStringList ids;
    for (const ContinuityRecord& each : records)
        ids.append(each.id);
    return ids;
}

class ContinuityRecordsTest : public ::testing::Test
{
protected:
    // Real data only, over `workspace` as workspace.json when given.
    void build(const std::optional<QByteArray>& workspace = std::nullopt)
    {
        // The file has to be in place before the store is built, so that loading finds it.
        if (workspace)
            write(*workspace);
        fakes.build();
        // A store without an import archive starts in demo mode, where the non-demo records made
        // here would belong to the other mode.
        fakes.store().sessionSources()->setShowingDemoData(false);
    }

    void write(const QByteArray& bytes)
    {
        // Truncating leaves no tail of a longer old file, and the QFile destructor flushes and
        // closes before the caller goes on.
        QFile file(workspacePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QString workspacePath() const { return QString::fromStdString(directory.path()) + u"/workspace.json"_s; }
    ContinuityRecords& records() { return *fakes.store().continuityRecords(); }
    // No toast reads as an empty string, so a missing message fails the comparison instead of
    // ending the test with an exception.
    QString toast() { return fakes.store().toast().value_or(QString()); }

    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
};

TEST_F(ContinuityRecordsTest, OpeningARecordPicksTheFilterOfItsState)
{
    build();
    ASSERT_TRUE(records().persist({record(u"a"_s), record(u"s"_s, ContinuityRecord::State::snoozed),
                                   record(u"p"_s, ContinuityRecord::State::parked),
                                   record(u"c"_s, ContinuityRecord::State::completed),
                                   record(u"demo"_s, ContinuityRecord::State::parked, true)},
                                  records().preferences()));
    // Active and snoozed records share one filter, while parked and completed ones have a filter
    // each. The demo record is left out here and used below.
    const struct
    {
        QString id;
        QString filter;
    } cases[] = {{u"a"_s, u"待续接"_s}, {u"s"_s, u"待续接"_s}, {u"p"_s, u"已搁置"_s}, {u"c"_s, u"已收尾"_s}};
    for (const auto& each : cases) {
        // Leaving the continuity page first makes the page check prove that openRecord() switched
        // to it.
        fakes.store().showPage(WorkbenchPage::usage);
        records().openRecord(each.id);
        EXPECT_EQ(records().continuityFilter(), each.filter) << each.id.toStdString();
        EXPECT_EQ(records().selectedRecordID(), each.id);
        EXPECT_EQ(fakes.store().page(), WorkbenchPage::continuity);
    }

    // Unknown, or of the other mode: nothing moves.
    for (const QString& id : {u"gone"_s, u"demo"_s}) {
        fakes.store().showPage(WorkbenchPage::usage);
        records().openRecord(id);
        // "c" was the last record opened in the loop above, so finding it still selected shows
        // that the call left the selection alone.
        EXPECT_EQ(records().selectedRecordID(), u"c"_s);
        EXPECT_EQ(fakes.store().page(), WorkbenchPage::usage);
    }
}

TEST_F(ContinuityRecordsTest, SnoozeSetsADayAndOtherStatesClearIt)
{
    build();
    ASSERT_TRUE(records().persist({record(u"a"_s)}, records().preferences()));
    records().setRecordState(records().records().first(), ContinuityRecord::State::snoozed);
    // One day is 86400 seconds, counted from the fake clock, so the match can be exact: a clock at
    // 1000 gives 87400.
    EXPECT_EQ(records().records().first().remindAt, fakes.clock->now() + 86400);
    EXPECT_EQ(toast(), u"明天会再提醒这件事"_s);
    // The record is fetched again so that the call gets the snoozed version with its reminder;
    // passing the earlier one would not show that parking clears it.
    records().setRecordState(records().records().first(), ContinuityRecord::State::parked);
    EXPECT_EQ(records().records().first().state, ContinuityRecord::State::parked);
    EXPECT_FALSE(records().records().first().remindAt);
}

TEST_F(ContinuityRecordsTest, EditOfTheOtherModeIsRefused)
{
    build();
    // persist() accepts a demo record while real data is on show; the mode check under test is
    // that of updateRecord().
    ASSERT_TRUE(records().persist({record(u"demo"_s, ContinuityRecord::State::active, true)},
                                  records().preferences()));
    EXPECT_FALSE(records().updateRecord(record(u"demo"_s, ContinuityRecord::State::parked, true)));
    EXPECT_EQ(toast(), u"当前显示内容已切换，请返回对应模式后再修改"_s);
    EXPECT_EQ(records().records().first().state, ContinuityRecord::State::active);
}

// Someone else's edit of the file wins: our save is refused and nothing we hold changes.
TEST_F(ContinuityRecordsTest, FileChangedOnDiskRefusesTheSave)
{
    build();
    ASSERT_TRUE(records().persist({record(u"a"_s)}, records().preferences()));
    QFile file(workspacePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray edited = file.readAll();
    file.close();
    // A trailing space keeps the JSON valid, so the save is refused because the bytes differ from
    // those last saved, not because the file cannot be parsed.
    edited.append(' ');
    write(edited);

    EXPECT_FALSE(records().persist({record(u"b"_s), record(u"a"_s)}, records().preferences()));
    EXPECT_TRUE(toast().startsWith(u"保存失败："_s)) << toast().toStdString();
    // "b" must be missing from memory too, or the store would show a record that the file does not
    // hold.
    EXPECT_EQ(recordIDs(records().records()), QStringList{u"a"_s});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), edited);
}

TEST_F(ContinuityRecordsTest, UnreadableWorkspaceRefusesEverySave)
{
    build(QByteArray("{ not json"));
    // Confirms that loading failed before the save is tried, so the refusal below has the intended
    // cause.
    ASSERT_TRUE(records().storageError());
    // Taken after the failed load, so the test need not assume what the store holds then, only
    // that the refused save leaves it alone.
    const QList<ContinuityRecord> before = records().records();
    EXPECT_FALSE(records().persist({record(u"a"_s)}, records().preferences()));
    EXPECT_EQ(toast(), u"请先处理本地记录读取问题，原文件未改动"_s);
    EXPECT_EQ(records().records(), before);
    QFile file(workspacePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{ not json"));
}

TEST_F(ContinuityRecordsTest, SavingAgainReopensUntilTheRecordIsFinished)
{
    build();
    AgentSession session = makeSession(u"s"_s, 40);
    session.summary = u"half done"_s;
    session.nextStep = u"write tests"_s;
    fakes.store().sessionSources()->setSessions({session});

    // The copy keeps the id of the listed session, which lets saveForLater() find that one; only
    // the summary differs.
    AgentSession stale = session;
    stale.summary = u"old"_s;
    records().saveForLater(stale);
    ASSERT_EQ(records().visibleRecords().size(), 1);
    const ContinuityRecord first = records().visibleRecords().first();
    EXPECT_EQ(first.lastProgress, u"half done"_s) << "the listed copy is saved, not the view's";
    EXPECT_EQ(first.pendingItems, QStringList{u"write tests"_s});
    EXPECT_EQ(first.lastProgressAt, 40);
    EXPECT_EQ(first.savedAt, fakes.clock->now());
    EXPECT_EQ(toast(), u"进度已保存到本机"_s);
    EXPECT_EQ(records().selectedRecordID(), first.id);

    // The first record is still unfinished, so this save selects it instead of adding another: the
    // count stays at 1 and the toast changes.
    records().saveForLater(session);
    EXPECT_EQ(records().visibleRecords().size(), 1);
    EXPECT_EQ(toast(), u"已打开这条进度记录"_s);

    // Completing the record ends the reuse: the next save of the same session makes a second
    // record and leaves the finished one in the list.
    records().setRecordState(first, ContinuityRecord::State::completed);
    records().saveForLater(session);
    ASSERT_EQ(records().visibleRecords().size(), 2);
    EXPECT_NE(records().visibleRecords().first().id, first.id) << "the new record goes first";
    EXPECT_EQ(records().visibleRecords().last().id, first.id);
}

TEST_F(ContinuityRecordsTest, WorkBuddyProgressIsLeftToTheUser)
{
    build();
    AgentSession session = makeSession(u"w"_s, 40, AgentProvider::workBuddy);
    session.summary = u"summary"_s;
    session.evidence = EvidenceKind::agentReported;
    fakes.store().sessionSources()->setSessions({session});
    records().saveForLater(session);
    ASSERT_EQ(records().visibleRecords().size(), 1);
    // Neither the summary nor the agentReported evidence set above reaches the record. For this
    // provider the progress is a prompt to fill it in by hand, and the evidence is marked as
    // confirmed by the user.
    EXPECT_EQ(records().visibleRecords().first().lastProgress, u"尚未读取对话内容，请手动填写进度。"_s);
    EXPECT_EQ(records().visibleRecords().first().evidence, EvidenceKind::userConfirmed);
    EXPECT_TRUE(records().visibleRecords().first().pendingItems.isEmpty());
}

TEST_F(ContinuityRecordsTest, SessionOfTheOtherModeIsNotSaved)
{
    build();
    AgentSession demo = makeSession(u"d"_s, 40);
    // build() has switched to real data, so this flag puts the session in the other mode. The
    // toast differs from that of a refused edit: it speaks of noting progress, not of changing a
    // record.
    demo.isDemo = true;
    records().saveForLater(demo);
    EXPECT_EQ(toast(), u"当前显示内容已切换，请返回对应模式后再记下进度"_s);
    EXPECT_TRUE(records().visibleRecords().isEmpty());
}

} // namespace
} // namespace ferrolune::test::continuityRecordsTest
