#include "app/store/FerroluneStore.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/ScriptedConversationFileConnection.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace ferrolune::test::conversationFilesTest {
namespace {

using namespace Qt::StringLiterals;
using Kind = ConversationFiles::FileOperation::Kind;

class ConversationFilesTest : public ::testing::Test
{
protected:
    ConversationFilesTest()
    {
        fakes.services().fileConnection = [script = script] {
            return std::make_unique<ScriptedConversationFileConnection>(script);
        };
    }

    ConversationFiles& files() { return *fakes.build().conversationFiles(); }
    const ScriptedConversationFileConnection& connection()
    {
        return dynamic_cast<const ScriptedConversationFileConnection&>(files().fileConnection());
    }
    void run(Kind kind) { files().runFileOperation(ConversationFiles::FileOperation::of(kind)); }
    // Waits until the running operation has been published.
    void waitForOperation()
    {
        if (!files().fileOperationRunning())
            return;
        QSignalSpy ended(&files(), &ConversationFiles::fileOperationRunningChanged);
        ASSERT_TRUE(ended.wait(5000));
        ASSERT_FALSE(files().fileOperationRunning());
    }
    // Lets a held worker finish and its (dropped) result arrive.
    void releaseWorker()
    {
        script->gate.release();
        QThreadPool::globalInstance()->waitForDone();
        StoreOverFakes::settle();
    }

    std::shared_ptr<FileScript> script = std::make_shared<FileScript>();
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
};

TEST_F(ConversationFilesTest, RequestsWhileRunningOrARefreshThatCannotRunAreIgnored)
{
    script->hold = true;
    files().runFileOperation(
        ConversationFiles::FileOperation::select(u"/tmp/a.jsonl"_s, ConversationImportFormat::codexJSONL));
    ASSERT_TRUE(files().fileOperationRunning());
    run(Kind::previewAgain);
    releaseWorker();
    ASSERT_FALSE(files().fileOperationRunning());
    EXPECT_EQ(connection().steps, QStringList{u"select /tmp/a.jsonl"_s});
    EXPECT_EQ(script->workerSteps, 1);

    script->hold = false;
    script->canRefresh = false;
    run(Kind::refresh);
    EXPECT_FALSE(files().fileOperationRunning());
    EXPECT_EQ(script->workerSteps, 1);
}

TEST_F(ConversationFilesTest, CancellingAConfirmationSavesNothing)
{
    script->batch =
        ImportedConversationBatch{{makeSession(u"imported"_s, 10)}, ConversationImportFormat::codexJSONL};
    script->hold = true;
    run(Kind::confirm);
    files().cancelFilePreview();
    EXPECT_FALSE(files().fileOperationRunning());
    releaseWorker();
    EXPECT_EQ(connection().steps, QStringList{u"cancelPreview"_s});
    EXPECT_FALSE(fakes.importedLoad->archive);
    EXPECT_TRUE(fakes.store().sessionSources()->showingDemoData());
}

TEST_F(ConversationFilesTest, AConfirmedPreviewShowsTheImportedSessionsAsRealData)
{
    script->batch =
        ImportedConversationBatch{{makeSession(u"imported"_s, 10)}, ConversationImportFormat::claudeJSONL};
    FerroluneStore& store = fakes.build();
    store.setPage(WorkbenchPage::usage);
    run(Kind::confirm);
    waitForOperation();
    EXPECT_EQ(connection().steps, (QStringList{u"validate"_s, u"commit"_s}));
    SessionSources& sources = *store.sessionSources();
    EXPECT_FALSE(sources.showingDemoData());
    EXPECT_EQ(sessionIDs(sources.sessions()), QStringList{u"imported"_s});
    EXPECT_EQ(sources.selectedSessionID(), u"imported"_s);
    EXPECT_EQ(store.page(), WorkbenchPage::sessions);
    EXPECT_EQ(store.toast(), u"对话已保存到本机"_s);
    ASSERT_TRUE(fakes.importedLoad->archive);
    EXPECT_FALSE(fakes.importedLoad->archive->showingDemoData);
}

TEST_F(ConversationFilesTest, ARefreshSavesInTheModeItFinds)
{
    for (const bool demo : {true, false}) {
        SCOPED_TRACE(demo);
        TemporaryDirectory data;
        StoreOverFakes store(QString::fromStdString(data.path()));
        auto followed = std::make_shared<FileScript>();
        followed->batch =
            ImportedConversationBatch{{makeSession(u"new"_s, 10)}, ConversationImportFormat::codexJSONL};
        store.services().fileConnection = [followed] {
            return std::make_unique<ScriptedConversationFileConnection>(followed);
        };
        store.importedLoad->archive = ImportedSessionArchive{1, {}, demo};
        ConversationFiles& conversations = *store.build().conversationFiles();
        conversations.runFileOperation(ConversationFiles::FileOperation::of(Kind::refresh));
        QSignalSpy ended(&conversations, &ConversationFiles::fileOperationRunningChanged);
        ASSERT_TRUE(ended.wait(5000));

        ASSERT_TRUE(store.importedLoad->archive);
        EXPECT_EQ(store.importedLoad->archive->showingDemoData, demo);
        EXPECT_EQ(store.store().sessionSources()->showingDemoData(), demo);
        EXPECT_EQ(store.store().toast().has_value(), !demo);
        EXPECT_EQ(sessionIDs(store.store().sessionSources()->sessions()).contains(u"new"_s), !demo);
    }
}

TEST_F(ConversationFilesTest, AnUnreadableArchiveRefusesSavesAndSwitchesTheViewOnly)
{
    fakes.importedLoad->unreadable = true;
    script->batch =
        ImportedConversationBatch{{makeSession(u"imported"_s, 10)}, ConversationImportFormat::codexJSONL};
    run(Kind::confirm);
    waitForOperation();
    EXPECT_EQ(connection().saveError, u"导入记录无法读取或校验失败，原文件已保留。"_s);
    EXPECT_TRUE(fakes.store().sessionSources()->showingDemoData());

    files().setShowingDemoData(false);
    EXPECT_FALSE(fakes.store().sessionSources()->showingDemoData());
    EXPECT_EQ(fakes.store().toast(), u"已切换查看；导入档案暂不可写，已记下的进度仍可查看"_s);
    EXPECT_EQ(fakes.importedLoad->saves, 0);
}

TEST_F(ConversationFilesTest, TheModeIsSavedEvenWhenUnchangedAndKeptWhenTheSaveFails)
{
    files().setShowingDemoData(true);
    EXPECT_EQ(fakes.importedLoad->saves, 1);
    EXPECT_TRUE(fakes.store().sessionSources()->showingDemoData());

    fakes.importedLoad->unwritable = true;
    files().setShowingDemoData(false);
    EXPECT_TRUE(fakes.store().sessionSources()->showingDemoData());
    EXPECT_EQ(fakes.store().toast(), u"切换失败，原记录已保留"_s);
}

TEST_F(ConversationFilesTest, DisconnectingTheFileSaysWhatIsKept)
{
    files().disconnectFile();
    EXPECT_EQ(connection().steps, QStringList{u"disconnect"_s});
    EXPECT_EQ(fakes.store().toast(), u"已断开文件，已保存的对话和进度仍保留"_s);
}

} // namespace
} // namespace ferrolune::test::conversationFilesTest
