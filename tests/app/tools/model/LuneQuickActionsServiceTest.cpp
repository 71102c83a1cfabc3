/*
 * Drives the saved-command service against a real directory and real shell processes. The fixture
 * gives each test a fresh data folder; a test builds a service on it, saves records, runs, stops
 * or archives them, and reads the outcome from error(), actions() and runOf(). Runs end
 * asynchronously, so a test waits on the changed signal before it reads an exit code. Some tests
 * write quick-actions.json themselves, to see how the service treats contents it did not store.
 */
#include "app/tools/LuneQuickActionsService.h"

#include "core/localization/LuneL.h"
#include "tests/app/tools/model/ToolsTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace luneQuickActionsServiceTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

const QString fillIn = u"请填写名称、命令与绝对工作目录。"_s;
const QString unreadable = u"保存内容无效或无法读取，原文件已保留。"_s;

// Gives a valid, undeleted record with a new random id, so two calls never describe the same
// stored item. Passing the same object to save() again is what makes a replacement.
LuneQuickAction action(QString command = u"echo hi"_s, QString directory = u"/tmp"_s)
{
    return LuneQuickAction{QUuid::createUuid(), u"name"_s, std::move(command), std::move(directory), {}};
}

class LuneQuickActionsServiceTest : public ::testing::Test
{
protected:
    bool waitEnded(LuneQuickActionsService& service, const QUuid& id)
    {
        // The condition is looked at again as changed arrives; a false result means the run was
        // still going when the wait gave up, so callers assert on it.
        return waitFor(&service, &LuneQuickActionsService::changed, [&] { return !service.running(id); });
    }

    const EmptyHome home;
    TemporaryDirectory data;
    // Must stay below data: members are initialised in declaration order and this path is built
    // from it.
    const QString file = qPath(data, "quick-actions.json");
};

TEST_F(LuneQuickActionsServiceTest, savesAddReplaceInPlaceAndKeepTheLimit)
{
    LuneQuickActionsService service(qPath(data));
    EXPECT_TRUE(service.actions().isEmpty());
    EXPECT_FALSE(service.error());
    QList<LuneQuickAction> stored;
    for (int index = 0; index < 100; ++index) {
        LuneQuickAction next = action();
        // Indexes 0 to 98 are stored as deleted and only 99 is live, so the refusal of the next
        // record shows that deleted ones count towards the 100.
        if (index < 99)
            next.deletedAt = 1;
        ASSERT_TRUE(service.save(next));
        stored.append(next);
    }
    EXPECT_FALSE(service.save(action()));
    EXPECT_EQ(service.error(), u"最多保存 100 项（含已删除项）。"_s);
    // Index 50 is one of the deleted records. It keeps its id, so saving it replaces the entry
    // where it stands and the count stays at 100.
    LuneQuickAction edited = stored.at(50);
    edited.name = u"edited"_s;
    edited.deletedAt.reset();
    EXPECT_TRUE(service.save(edited)) << "editing and restoring are not limited";
    EXPECT_FALSE(service.error());
    EXPECT_EQ(service.actions().at(50), edited);

    // A second service on the same folder has only the file to go by, so equal lists prove that
    // contents and order reached the disk.
    LuneQuickActionsService reread(qPath(data));
    EXPECT_EQ(reread.actions(), service.actions());
    // This record is both blank in its command and one too many for the full store; the message
    // about the fields has to win.
    EXPECT_FALSE(service.save(action(u"   "_s)));
    EXPECT_EQ(service.error(), fillIn) << "invalid records still ask for the fields";
}

TEST_F(LuneQuickActionsServiceTest, refusedLoadLeavesTheFileAndKeepsSayingWhy)
{
    const auto record = [](const QString& id, const QString& directory, bool deleted) {
        return u"{\"id\":\"%1\",\"name\":\"n\",\"command\":\"c\",\"directory\":\"%2\"%3}"_s.arg(
            id, directory, deleted ? u",\"deletedAt\":5"_s : u""_s);
    };
    QStringList hundredAndOne;
    for (int index = 0; index < 101; ++index)
        hundredAndOne.append(record(QUuid::createUuid().toString(QUuid::WithoutBraces), u"/"_s, false));
    const QString twin = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Four ways to be unreadable: 101 records, one id used twice, a relative directory even on a
    // deleted record, and an object where a list belongs.
    const QString documents[] = {
        u"["_s + hundredAndOne.join(u',') + u"]"_s,
        u"["_s + record(twin, u"/"_s, false) + u","_s + record(twin, u"/tmp"_s, false) + u"]"_s,
        u"["_s + record(QUuid::createUuid().toString(QUuid::WithoutBraces), u"relative"_s, true) + u"]"_s,
        u"{\"not\":\"a list\"}"_s,
    };
    for (const QString& document : documents) {
        writeFile(file.toStdString(), document.toStdString());
        // The file is read during construction, so it has to be written first and each document
        // needs its own service.
        LuneQuickActionsService service(qPath(data));
        EXPECT_TRUE(service.actions().isEmpty());
        EXPECT_EQ(service.error(), unreadable);
        LuneQuickAction sound = action();
        EXPECT_FALSE(service.save(sound));
        EXPECT_EQ(service.error(), unreadable) << "the load failure, not a request to fix sound fields";
        service.archive(sound);
        EXPECT_EQ(service.error(), unreadable);
        service.run(sound);
        EXPECT_EQ(service.runOf(sound.id), nullptr);
        // Compared after save, archive and run were all tried, since any of them could have
        // overwritten the user's file.
        EXPECT_EQ(readFile(file.toStdString()), document.toStdString());
    }
}

TEST_F(LuneQuickActionsServiceTest, externalEditRefusesSavesUntilReload)
{
    LuneQuickActionsService service(qPath(data));
    ASSERT_TRUE(service.save(action()));
    // Changes the file behind the service's back, which still holds the one record it saved.
    writeFile(file.toStdString(), "[]");
    EXPECT_FALSE(service.save(action()));
    EXPECT_EQ(service.error(), u"保存文件已发生变化，请重新读取后再试。"_s);
    // A second try fails the same way: a refused save must not take the new contents as known, or
    // a retry would overwrite them.
    EXPECT_FALSE(service.save(action()));
    EXPECT_EQ(service.error(), u"保存文件已发生变化，请重新读取后再试。"_s);
    service.reload();
    // The reload takes over the external empty list, so the record saved first is gone and saving
    // works again.
    EXPECT_TRUE(service.actions().isEmpty());
    EXPECT_TRUE(service.save(action()));
}

TEST_F(LuneQuickActionsServiceTest, runsOnlyTheStoredCopyOnceAtATime)
{
    LuneQuickActionsService service(qPath(data));
    const LuneQuickAction stored = action(u"sleep 100"_s);
    ASSERT_TRUE(service.save(stored));
    // Same id, other command: matching by id alone would run it, so the whole record has to agree
    // with the stored one.
    LuneQuickAction stale = stored;
    stale.command = u"echo other"_s;
    service.run(stale);
    EXPECT_EQ(service.runOf(stored.id), nullptr) << "a stale copy never runs";

    service.run(stored);
    ASSERT_TRUE(service.running(stored.id));
    EXPECT_TRUE(service.polling());
    const pid_t first = service.runOf(stored.id)->pid();
    // A second run while the first is going is ignored without an error; the unchanged pid shows
    // that nothing was restarted.
    service.run(stored);
    EXPECT_EQ(service.runOf(stored.id)->pid(), first) << "one process per command";
    EXPECT_FALSE(service.error());

    service.archive(stored);
    EXPECT_EQ(service.error(), u"请先停止正在运行的命令，再删除保存项。"_s);
    EXPECT_FALSE(service.actions().at(0).deletedAt);

    service.stop(stored.id);
    // The stop is recorded at once, before the process has ended, so the end can later be told
    // from a failure.
    EXPECT_TRUE(service.runOf(stored.id)->wasStopped());
    ASSERT_TRUE(waitEnded(service, stored.id));
    // 143 is 128 + 15, the shell convention for a process ended by SIGTERM.
    EXPECT_EQ(service.runOf(stored.id)->exitCode(), 143);
    EXPECT_FALSE(service.polling()) << "the pass that saw the end stopped polling";

    service.archive(stored);
    ASSERT_TRUE(service.actions().at(0).deletedAt);
    // Passes the stored copy itself, so it cannot be refused as stale; only its deletion mark is
    // left as the reason.
    service.run(service.actions().at(0));
    EXPECT_FALSE(service.running(stored.id)) << "a deleted record never runs";
    EXPECT_EQ(service.runOf(stored.id)->exitCode(), 143) << "the ended run stays readable";
}

TEST_F(LuneQuickActionsServiceTest, failedStartKeepsThePreviousRun)
{
    const TemporaryDirectory work;
    LuneQuickActionsService service(qPath(data));
    // The folder is empty, so ls prints nothing there. Output of exactly "hi" and a newline
    // therefore also proves that the command ran in its own directory.
    const LuneQuickAction stored = action(u"printf 'hi\\n'; ls"_s, qPath(work));
    ASSERT_TRUE(service.save(stored));
    service.run(stored);
    ASSERT_TRUE(waitEnded(service, stored.id));
    EXPECT_EQ(service.runOf(stored.id)->exitCode(), 0);
    EXPECT_EQ(service.runOf(stored.id)->output(), u"hi\n"_s);
    const QUuid firstRun = service.runOf(stored.id)->id();

    // A folder that goes after the command was saved: the run finds it gone.
    const QString later = qPath(work) + u"/later"_s;
    ASSERT_TRUE(QDir().mkdir(later));
    LuneQuickAction gone = action(u"true"_s, later);
    ASSERT_TRUE(service.save(gone));
    ASSERT_TRUE(QDir().rmdir(later));
    service.run(gone);
    EXPECT_EQ(service.error(), u"工作目录不存在或不是文件夹。"_s);
    // The folder is checked before a run is recorded, so a refused start leaves no run object
    // behind.
    EXPECT_EQ(service.runOf(gone.id), nullptr);
    EXPECT_EQ(service.runOf(stored.id)->id(), firstRun);
}

TEST_F(LuneQuickActionsServiceTest, stopAllEndsEveryRun)
{
    LuneQuickActionsService service(qPath(data));
    const LuneQuickAction gentle = action(u"sleep 100"_s);
    // The empty trap makes the shell ignore TERM, and sleep inherits that. The echo comes after
    // the trap, so its output tells that the trap is in place.
    const LuneQuickAction stubborn = action(u"trap '' TERM; echo ready; sleep 100"_s);
    ASSERT_TRUE(service.save(gentle));
    ASSERT_TRUE(service.save(stubborn));
    service.run(gentle);
    service.stopAll(false);
    ASSERT_TRUE(waitEnded(service, gentle.id));
    EXPECT_EQ(service.runOf(gentle.id)->exitCode(), 143);

    service.run(stubborn);
    // Without this wait the stop could reach the shell before it has set its trap.
    ASSERT_TRUE(waitFor(&service, &LuneQuickActionsService::changed,
                        [&] { return service.runOf(stubborn.id)->output().contains(u"ready"_s); }));
    service.stopAll(true);
    ASSERT_TRUE(waitEnded(service, stubborn.id));
    // 137 is 128 + 9: the forced stop used SIGKILL, which no trap can hold off.
    EXPECT_EQ(service.runOf(stubborn.id)->exitCode(), 137);
    EXPECT_EQ(service.runOf(gentle.id)->exitCode(), 143) << "ended runs are left alone";
}

} // namespace

} // namespace luneQuickActionsServiceTest
