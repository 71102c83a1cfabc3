/*
 * Tests the page models of the two tools without a view: a test calls what the interface would
 * call and reads back roles, error text, editor state and signals. Each page sits on a service
 * with its own temporary folder, so an edit goes from the editor fields through saveEditor() into
 * the service and returns as a row. Row numbers refer to the list on show, live or deleted, which
 * setShowingDeleted() switches. The workspace tests pass in a terminal search that finds nothing,
 * so they do not depend on the machine.
 */
#include "app/tools/LuneQuickActionsPage.h"
#include "app/tools/LuneSavedViewsPage.h"
#include "core/localization/LuneLocalization.h"
#include "tests/app/tools/model/ToolsTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace luneToolsPagesTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

TEST(LuneQuickActionsPageTest, statusLineOfARun)
{
    const struct
    {
        bool running;
        bool stopped;
        // Empty while the run goes on, and also for an ended run whose code is not known.
        std::optional<int> code;
        QString zh;
        QString en;
    } cases[] = {
        {true, false, {}, u"运行中"_s, u"Running"_s},
        {true, true, {}, u"正在停止…"_s, u"Stopping…"_s},
        {false, false, 0, u"已结束 · 退出码 0"_s, u"Finished · Exit code 0"_s},
        // A failure reads as one; a stop's status does not.
        {false, false, 3, u"失败 · 退出码 3"_s, u"Failed · Exit code 3"_s},
        {false, true, 143, u"已停止 · 退出码 143"_s, u"Stopped · Exit code 143"_s},
        {false, false, {}, u"已结束 · 退出码 未知"_s, u"Finished · Exit code Unknown"_s},
    };
    LuneLocalization& localization = LuneLocalization::shared();
    // The language is shared by the whole process and other tests here compare Chinese text, so it
    // is put back at the end. The loop uses EXPECT, since a failing ASSERT would return before
    // that.
    const LuneLanguage previous = localization.selection();
    for (const auto& entry : cases) {
        localization.setSelection(LuneLanguage::simplifiedChinese);
        EXPECT_EQ(LuneQuickActionsPage::statusText(entry.running, entry.stopped, entry.code), entry.zh);
        localization.setSelection(LuneLanguage::english);
        EXPECT_EQ(LuneQuickActionsPage::statusText(entry.running, entry.stopped, entry.code), entry.en);
    }
    localization.setSelection(previous);
}

TEST(LuneQuickActionsPageTest, listsEditsAndFollowsARun)
{
    const TemporaryDirectory data;
    // Declared before the page that works on it, so it is destroyed after it.
    LuneQuickActionsService service(qPath(data));
    LuneQuickActionsPage page(service);
    EXPECT_EQ(page.emptyText(), u"还没有保存的命令"_s);
    page.setShowingDeleted(true);
    EXPECT_EQ(page.emptyText(), u"没有已删除的命令"_s);
    page.setShowingDeleted(false);

    page.add();
    EXPECT_TRUE(page.editorOpen());
    // A new command starts in the home folder, so only the name and the command are missing in the
    // first save.
    EXPECT_EQ(page.editorDirectory(), QDir::homePath());
    page.saveEditor();
    EXPECT_TRUE(page.editorOpen()) << "an empty name keeps the sheet open";
    EXPECT_EQ(page.errorText(), u"请填写名称、命令与绝对工作目录。"_s);
    page.setEditorName(u"sleepy"_s);
    page.setEditorCommand(u"sleep 100"_s);
    page.setEditorDirectory(u"/tmp"_s);
    page.saveEditor();
    EXPECT_FALSE(page.editorOpen());
    ASSERT_EQ(page.rowCount(), 1);
    // The same index is read after each step up to the end of the run. It is not used after
    // remove(), which takes the row away.
    const QModelIndex row = page.index(0);
    EXPECT_FALSE(row.data(LuneQuickActionsPage::HasRunRole).toBool());

    page.run(0);
    EXPECT_TRUE(row.data(LuneQuickActionsPage::RunningRole).toBool());
    EXPECT_EQ(row.data(LuneQuickActionsPage::StatusTextRole).toString(), u"运行中"_s);
    // A placeholder stands in for the output, as sleep prints nothing.
    EXPECT_EQ(row.data(LuneQuickActionsPage::OutputTextRole).toString(), u"暂无输出"_s);
    page.stop(0);
    // Read without waiting: the row already says that it is stopping while the process may still
    // be alive.
    EXPECT_EQ(row.data(LuneQuickActionsPage::StatusTextRole).toString(), u"正在停止…"_s);
    ASSERT_TRUE(waitFor(&service, &LuneQuickActionsService::changed,
                        [&] { return !row.data(LuneQuickActionsPage::RunningRole).toBool(); }));
    // Code 143, SIGTERM's 128 + 15, reads as stopped and not as failed because the stop was asked
    // for.
    EXPECT_EQ(row.data(LuneQuickActionsPage::StatusTextRole).toString(), u"已停止 · 退出码 143"_s);

    page.remove(0);
    EXPECT_EQ(page.rowCount(), 0);
    page.setShowingDeleted(true);
    ASSERT_EQ(page.rowCount(), 1);
    // Row 0 now belongs to the deleted list. The run hangs on the command's id, so it is found
    // there as well.
    EXPECT_TRUE(page.index(0).data(LuneQuickActionsPage::HasRunRole).toBool()) << "its last run stays";
    // The restored command leaves the list on show, which is why the count drops to 0.
    page.restore(0);
    EXPECT_EQ(page.rowCount(), 0);
}

// The editor refuses a working directory that is not a folder there and then, in place and
// before anything is written; a deleted command whose folder has gone still comes back.
TEST(LuneQuickActionsPageTest, saveRefusesAWorkingDirectoryThatIsNoFolder)
{
    const TemporaryDirectory data;
    const TemporaryDirectory work;
    // A path that exists but is a plain file, so a check for existence alone would let it through.
    test::writeFile(work.file("file"), "x");
    LuneQuickActionsService service(qPath(data));
    LuneQuickActionsPage page(service);
    page.add();
    page.setEditorName(u"build"_s);
    page.setEditorCommand(u"make"_s);
    // Name and command stay filled in across both rounds, so the directory is the only thing left
    // to refuse.
    for (const QString& directory : {qPath(work, "gone"), qPath(work, "file")}) {
        SCOPED_TRACE(directory.toStdString());
        page.setEditorDirectory(directory);
        page.saveEditor();
        EXPECT_TRUE(page.editorOpen()) << "the refusal shows in the sheet";
        EXPECT_EQ(page.errorText().toStdString(), "工作目录不存在或不是文件夹。");
        EXPECT_TRUE(service.actions().isEmpty());
        EXPECT_FALSE(QFile::exists(qPath(data, "quick-actions.json"))) << "nothing is written";
    }
    // The refused editor is still open and is corrected in place, without entering the other
    // fields again.
    const QString project = qPath(work, "project");
    ASSERT_TRUE(QDir().mkdir(project));
    page.setEditorDirectory(project);
    page.saveEditor();
    ASSERT_FALSE(page.editorOpen()) << page.errorText().toStdString();
    EXPECT_TRUE(page.errorText().isEmpty());

    page.remove(0);
    // Removed between deleting and restoring, so restore() meets a folder that the editor would
    // refuse.
    ASSERT_TRUE(QDir().rmdir(project));
    page.setShowingDeleted(true);
    page.restore(0);
    EXPECT_EQ(page.rowCount(), 0) << "restoring keeps what was saved: " << page.errorText().toStdString();
}

TEST(LuneSavedViewsPageTest, editorPaneLimitsAndPreview)
{
    const TemporaryDirectory data;
    // Stands in for the terminal search and finds none, whatever is installed on the machine.
    LuneSavedViewsService service(qPath(data), [] { return std::optional<TerminalLauncher::Terminal>(); });
    LuneSavedViewsPage page(service);
    EXPECT_FALSE(page.terminalAvailable());
    EXPECT_FALSE(page.canOpen());
    EXPECT_EQ(page.emptyText(), u"还没有保存的工作区"_s);
    page.setShowingDeleted(true);
    EXPECT_EQ(page.emptyText(), u"没有已删除的工作区"_s);
    page.setShowingDeleted(false);

    page.add();
    // The model belongs to the page; the reference follows the edits below.
    LuneSavedPanesModel& panes = *page.editorPanes();
    ASSERT_EQ(panes.rowCount(), 1);
    EXPECT_EQ(panes.index(0).data(LuneSavedPanesModel::DirectoryRole), QDir::homePath());
    // A workspace needs at least one pane, so the only one cannot be removed.
    EXPECT_FALSE(page.canRemovePane());
    // One pane plus five makes six, the upper limit.
    for (int added = 0; added < 5; ++added)
        page.addPane();
    EXPECT_EQ(panes.rowCount(), 6);
    EXPECT_FALSE(page.canAddPane());
    EXPECT_TRUE(page.canRemovePane());
    // A seventh is ignored by the call itself, so the limit does not rest on a disabled button.
    page.addPane();
    EXPECT_EQ(panes.rowCount(), 6);
    // Six less five leaves one. Row 0 is removed each time because the rows behind it move up.
    for (int removed = 0; removed < 5; ++removed)
        page.removePane(0);
    EXPECT_FALSE(page.canRemovePane());
    // A tilde is not expanded, so this counts as a relative path and is refused.
    page.setPaneDirectory(0, u"~/src"_s);
    page.setEditorName(u"w"_s);
    page.saveEditor();
    EXPECT_TRUE(page.editorOpen());
    EXPECT_EQ(page.errorText(), u"请填写名称、1–6 个绝对工作目录与有效命令。"_s);
    page.setPaneDirectory(0, u"/tmp"_s);
    page.saveEditor();
    EXPECT_FALSE(page.editorOpen());
    ASSERT_EQ(page.rowCount(), 1);
    EXPECT_EQ(page.emptyText(), QString());

    // The preview opens even though there is no terminal to open the workspace with.
    page.preview(0);
    EXPECT_TRUE(page.previewOpen());
    EXPECT_EQ(page.previewTitle(), u"打开 w"_s);
    // The pane was saved without a command, so the preview says in words that nothing extra will
    // be run.
    EXPECT_EQ(page.previewPanes().at(0).command, u"不执行附加命令"_s);
    page.cancelPreview();
    EXPECT_FALSE(page.previewOpen());
    // Cancelling closes only the preview; the saved workspace stays.
    EXPECT_EQ(page.rowCount(), 1);
}

} // namespace

// Typing in a pane's field changes that row in place: a reset would rebuild the fields and
// take the keyboard from the one being typed in.
TEST(LuneSavedViewsPageTest, paneEditsChangeOneRowAndAreSaved)
{
    const TemporaryDirectory data;
    LuneSavedViewsService service(qPath(data), [] { return std::optional<TerminalLauncher::Terminal>(); });
    LuneSavedViewsPage page(service);
    page.add();
    page.addPane();
    LuneSavedPanesModel& panes = *page.editorPanes();
    // Attached after add() and addPane(), so the signals of setting up the editor are not counted.
    QSignalSpy resets(&panes, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&panes, &QAbstractItemModel::dataChanged);
    QSignalSpy editor(&page, &LuneSavedViewsPage::editorChanged);
    page.setEditorName(u"webshop"_s);
    // Three steps of typing give three changes; with the command below that makes the four
    // expected.
    for (const QString& typed : {u"/"_s, u"/h"_s, u"/home/user/code/webshop"_s})
        page.setPaneDirectory(1, typed);
    page.setPaneCommand(1, u"npm run dev"_s);
    // There are only rows 0 and 1, so this has to be ignored without a signal.
    page.setPaneDirectory(7, u"/nowhere"_s);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 4);
    // Argument 0 of dataChanged is the top left index. Row 1 throughout means that the first pane
    // was not touched.
    for (const QList<QVariant>& change : changes)
        EXPECT_EQ(change.at(0).toModelIndex().row(), 1);
    // The signal for the editor as a whole stays out of pane edits, which the pane model reports
    // itself.
    EXPECT_EQ(editor.count(), 1) << "only the name";

    page.saveEditor();
    ASSERT_FALSE(page.editorOpen()) << page.errorText().toStdString();
    // Saving closes the editor and empties its pane list, so the saved panes are read from the
    // service.
    EXPECT_EQ(panes.rowCount(), 0);
    ASSERT_EQ(service.views().size(), 1);
    const LuneSavedView& saved = service.views().front();
    EXPECT_EQ(saved.name, u"webshop"_s);
    ASSERT_EQ(saved.panes.size(), 2);
    // The untouched first pane keeps the home folder it was given by default.
    EXPECT_EQ(saved.panes.at(0).directory, QDir::homePath());
    EXPECT_EQ(saved.panes.at(1).directory, u"/home/user/code/webshop"_s);
    EXPECT_EQ(saved.panes.at(1).command, u"npm run dev"_s);
}

} // namespace luneToolsPagesTest
