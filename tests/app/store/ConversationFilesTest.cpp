#include "app/store/FerroluneStore.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/json/JsonRecord.h"
#include "core/storage/ArchiveWriteSeam.h"
#include "core/storage/DurableArchiveWriter.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/ScriptedConversationFileConnection.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>
#include <unistd.h>

namespace ferrolune::test::conversationFilesTest {
namespace {

using namespace Qt::StringLiterals;
using Kind = ConversationFiles::FileOperation::Kind;
using Case = ImportedSessionRepositoryError::Case;

// The store over fakes with a scripted file connection, and the steps a test takes on it.
struct ConversationStore
{
    ConversationStore()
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
    // Runs an operation of the followed file that saves `session`, and waits for it.
    void saveFollowed(Kind kind, const AgentSession& session)
    {
        script->batch = ImportedConversationBatch{{session}, ConversationImportFormat::codexJSONL};
        run(kind);
        waitForOperation();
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

class ConversationFilesTest : public ::testing::Test, public ConversationStore
{};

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
    EXPECT_EQ(fakes.store().toast(), u"切换失败，原记录已保留。导入记录无法读取或校验失败，原文件已保留。"_s);
}

TEST_F(ConversationFilesTest, DisconnectingTheFileSaysWhatIsKept)
{
    files().disconnectFile();
    EXPECT_EQ(connection().steps, QStringList{u"disconnect"_s});
    EXPECT_EQ(fakes.store().toast(), u"已断开文件，已保存的对话和进度仍保留"_s);
}

// An imported session as the importer makes it.
AgentSession imported(const QString& id, int messages, Instant updatedAt)
{
    AgentSession made;
    made.id = u"import:"_s + id;
    made.title = id;
    made.provider = AgentProvider::codex;
    made.updatedAt = updatedAt;
    made.evidence = EvidenceKind::imported;
    for (int i = 0; i < messages; ++i)
        made.messages.append(ConversationMessage{made.id + u":m"_s + QString::number(i),
                                                 ConversationMessage::Role::user, u"t"_s,
                                                 static_cast<Instant>(i)});
    return made;
}

std::string archiveText(const QList<AgentSession>& sessions, const std::function<void(Json&)>& change = {})
{
    const std::string text = ImportedSessionRepository::encode({1, sessions, false}).toStdString();
    if (!change)
        return text;
    Json document = parseJson(text);
    change(document);
    return dumpJson(document);
}

QStringList sortedIDs(const QList<AgentSession>& sessions)
{
    QStringList ids = sessionIDs(sessions);
    ids.sort();
    return ids;
}

// The store over the real imported-session repository and its file, which another writer
// replaces between the store's load and a save.
struct ReplacedArchive : ConversationStore
{
    ReplacedArchive()
    {
        fakes.services().importedRepository = [](const QString& file) {
            return std::make_unique<ImportedSessionRepository>(file);
        };
    }

    // Builds the store over `mine`, then renames `theirs` over the file.
    void loadThenReplace(const std::string& mine, const std::string& theirs)
    {
        writeFile(path, mine);
        files();
        replace(theirs);
    }
    // Renames `theirs` over the file, as another writer does.
    void replace(const std::string& theirs)
    {
        writeFile(path + ".other", theirs);
        ASSERT_EQ(std::rename((path + ".other").c_str(), path.c_str()), 0);
    }
    QStringList storedIDs() const
    {
        return sortedIDs(ImportedSessionRepository(QString::fromStdString(path)).load()->sessions);
    }

    std::string path = directory.file("imported-conversations.json");
};

// Every road by which the store saves imported-conversations.json; each returns what it tells the
// user of a refused save, nothing when it saved.
const struct
{
    const char* name;
    std::function<std::optional<QString>(ConversationStore&)> save;
    QStringList added;
} storeRoads[] = {
    {"import of a chosen file",
     [](ConversationStore& store) -> std::optional<QString> {
         const ImportedConversationBatch batch{{imported(u"new"_s, 1, 9)},
                                               ConversationImportFormat::codexJSONL};
         try {
             store.files().importConversations(batch, true);
         } catch (const ImportedSessionRepositoryError& error) {
             return error.message();
         }
         return std::nullopt;
     },
     {u"import:new"_s}},
    {"confirmed preview of a followed file",
     [](ConversationStore& store) {
         store.saveFollowed(Kind::confirm, imported(u"new"_s, 1, 9));
         return store.connection().saveError;
     },
     {u"import:new"_s}},
    {"refresh of the followed file",
     [](ConversationStore& store) {
         store.saveFollowed(Kind::refresh, imported(u"s1"_s, 3, 8));
         return store.connection().saveError;
     },
     {}},
    {"demo switch",
     [](ConversationStore& store) {
         store.files().setShowingDemoData(true);
         return store.files().demoSwitchError();
     },
     {}},
};

// The store loads {s1, s3}; another writer renames {s1, other} over the file; each road keeps s3,
// what its file held that this version does not read, and the other writer's session, in the file
// and in the list.
TEST(ReplacedArchive, EverySaveRoadKeepsThisCopysSessionsAndTheOtherWriters)
{
    const std::string mine = archiveText({imported(u"s1"_s, 2, 5), imported(u"s3"_s, 1, 3)},
                                         [](Json& d) { d["sessions"][1]["note"] = "s3 mine"; });
    const std::string theirs = archiveText({imported(u"s1"_s, 2, 5), imported(u"other"_s, 1, 4)});
    for (const auto& road : storeRoads) {
        SCOPED_TRACE(road.name);
        ReplacedArchive store;
        store.loadThenReplace(mine, theirs);
        EXPECT_EQ(road.save(store), std::nullopt);
        QStringList expected{u"import:other"_s, u"import:s1"_s, u"import:s3"_s};
        expected.append(road.added);
        expected.sort();
        EXPECT_EQ(store.storedIDs(), expected);
        EXPECT_EQ(sortedIDs(store.files().importedSessions()), expected);
        EXPECT_NE(readFile(store.path).find("\"note\": \"s3 mine\""), std::string::npos);
        EXPECT_EQ(readFile(store.path + ".bak"), theirs);
    }
}

// What a refused save tells the user: an import names the batch it did not import; the demo switch,
// which brings none, the other writer's change that stopped it.
QString refusal(const char* road, Case reason)
{
    if (std::string_view(road) != "demo switch")
        return ImportedSessionRepositoryError(reason).message();
    switch (reason) {
    case Case::limitExceeded:
        return u"导入记录已被另一程序改动，与本机的记录合起来超过本地预览容量，无法一并保存。原文件未改动。"_s;
    case Case::snapshotConflict:
        return u"导入记录已被另一程序改动，其中同一会话包含不同分支、缺少开头或改写过的消息，无法与本机的记录安全合并。原文件未改动。"_s;
    default:
        return ImportedSessionRepositoryError(reason).message();
    }
}

// The store loads 1,000 sessions; the other writer's file replaces one of them by another: every
// road refuses the union of 1,001, leaves that file byte for byte and the list as it was.
TEST(ReplacedArchive, AUnionPastTheLimitIsRefusedOnEveryRoad)
{
    QList<AgentSession> sessions;
    for (int i = 0; i < 1000; ++i)
        sessions.append(imported(u"s"_s + QString::number(i), 1, i));
    const std::string mine = archiveText(sessions);
    sessions.first() = imported(u"other"_s, 1, 0);
    const std::string theirs = archiveText(sessions);
    for (const auto& road : storeRoads) {
        SCOPED_TRACE(road.name);
        ReplacedArchive store;
        store.loadThenReplace(mine, theirs);
        const QList<AgentSession> listed = store.files().importedSessions();
        EXPECT_EQ(road.save(store), refusal(road.name, Case::limitExceeded));
        EXPECT_EQ(readFile(store.path), theirs);
        EXPECT_EQ(store.files().importedSessions(), listed);
    }
}

// The archive of `sessions` in which the session `id` carries a member this version does not read,
// of about `size` bytes: kept as its text, it costs a save its bytes and no decoding.
std::string withFiller(const QList<AgentSession>& sessions, const std::string& id, qsizetype size)
{
    std::string text = archiveText(sessions);
    const std::string key = "\"id\": \"" + id + "\"";
    const std::size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos);
    return text.insert(at + key.size(),
                       ",\"filler\":\"" + std::string(static_cast<std::size_t>(size), 'x') + '"');
}

// The store loads s1 and a session that carries 300 KiB; the other writer renames over the file s1
// and a session that carries the rest of the limit, so that the union's text passes it only once it
// is written out. An import or a switch refuses, and changes nothing: the list, and what the store
// holds, are what they were. Once the other writer puts this copy's file back, both save again at
// once, and what they write holds nothing of the refused file. (The roads of a followed file save
// as the import does; their scripted connection keeps the last refusal's message.)
TEST(ReplacedArchive, ARefusedSaveChangesNothingSoTheNextSavesOnceTheCauseIsGone)
{
    const std::string mine =
        withFiller({imported(u"s1"_s, 2, 5), imported(u"mine"_s, 1, 1)}, "import:mine", 300 * 1024);
    const std::string theirs =
        withFiller({imported(u"s1"_s, 2, 5), imported(u"other"_s, 1, 1)}, "import:other",
                   ImportedSessionRepository::maximumFileBytes - 200 * 1024);
    const auto& import = storeRoads[0];
    const auto& demoSwitch = storeRoads[3];
    for (const auto* road : {&import, &demoSwitch}) {
        SCOPED_TRACE(road->name);
        ReplacedArchive store;
        store.loadThenReplace(mine, theirs);
        const QList<AgentSession> listed = store.files().importedSessions();
        EXPECT_EQ(road->save(store), refusal(road->name, Case::limitExceeded));
        // Compared by digest: the file is 30 MiB.
        EXPECT_EQ(DurableArchiveWriter::readDigest(QString::fromStdString(store.path)),
                  DurableArchiveWriter::digest(QByteArray::fromStdString(theirs)));
        EXPECT_EQ(store.files().importedSessions(), listed);

        store.replace(mine);
        EXPECT_EQ(demoSwitch.save(store), std::nullopt);
        EXPECT_EQ(import.save(store), std::nullopt);
        QStringList expected{u"import:mine"_s, u"import:new"_s, u"import:s1"_s};
        EXPECT_EQ(store.storedIDs(), expected);
        EXPECT_EQ(sortedIDs(store.files().importedSessions()), expected);
    }
}

// The store loads s1; the other writer renames over the file an s1 whose last message was
// rewritten. A demo switch says why it was not saved, again at each try while that holds; once
// the other writer's file can be merged, the next save on any road ends the message.
TEST(ReplacedArchive, ADemoSwitchSaysWhyUntilTheOtherWritersFileCanBeMerged)
{
    const std::string mine = archiveText({imported(u"s1"_s, 2, 5)});
    const std::string rewritten = archiveText({imported(u"s1"_s, 2, 5)},
                                              [](Json& d) { d["sessions"][0]["messages"][1]["text"] = "x"; });
    const QString conflict = refusal("demo switch", Case::snapshotConflict);
    for (const auto& road : storeRoads) {
        SCOPED_TRACE(road.name);
        ReplacedArchive store;
        store.loadThenReplace(mine, rewritten);
        for (int attempt = 0; attempt < 2; ++attempt) {
            store.files().setShowingDemoData(true);
            EXPECT_EQ(store.files().demoSwitchError(), conflict);
            EXPECT_EQ(store.fakes.store().toast(), u"切换失败，原记录已保留。"_s + conflict);
            EXPECT_FALSE(store.fakes.store().sessionSources()->showingDemoData());
        }
        store.replace(mine);
        EXPECT_EQ(road.save(store), std::nullopt);
        EXPECT_EQ(store.files().demoSwitchError(), std::nullopt);
    }
}

// Makes the temporary file the durable writer is about to fill write to a full disk: the kernel
// answers its writes with ENOSPC, as a full file system does.
bool writeToAFullDisk(ArchiveWriteSeam::Step step)
{
    if (step != ArchiveWriteSeam::Step::writeTemporary)
        return false;
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.filename().string().starts_with(DurableArchiveWriter::temporaryPrefix))
            ::dup2(full, std::stoi(entry.path().filename().string()));
    }
    ::close(full);
    return false;
}

// On a full disk the demo switch says so, in its toast and on the page, and leaves the file, the
// list and the mode as they were; the next switch that is saved ends the message.
TEST(ReplacedArchive, ADemoSwitchOnAFullDiskSaysTheDiskIsFull)
{
    const std::string mine = archiveText({imported(u"s1"_s, 2, 5)});
    ReplacedArchive store;
    writeFile(store.path, mine);
    const QList<AgentSession> listed = store.files().importedSessions();
    ASSERT_EQ(listed.size(), 1);
    {
        const ArchiveWriteSeam::Scope seam(ArchiveWriteSeam::handler, writeToAFullDisk);
        store.files().setShowingDemoData(true);
    }
    const QString full = u"磁盘已满，导入记录未能写入。原文件未改动。"_s;
    EXPECT_EQ(store.fakes.store().toast(), u"切换失败，原记录已保留。"_s + full);
    EXPECT_EQ(store.files().demoSwitchError(), full);
    EXPECT_EQ(readFile(store.path), mine);
    EXPECT_EQ(store.files().importedSessions(), listed);
    EXPECT_FALSE(store.fakes.store().sessionSources()->showingDemoData());

    store.files().setShowingDemoData(true);
    EXPECT_EQ(store.files().demoSwitchError(), std::nullopt);
    EXPECT_TRUE(store.fakes.store().sessionSources()->showingDemoData());
}

} // namespace
} // namespace ferrolune::test::conversationFilesTest
