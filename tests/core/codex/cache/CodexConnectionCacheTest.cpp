/*
 * Tests how the Codex connection archive is stored on disk, through CodexConnectionRepository and
 * through CodexCacheIO, which saves and loads asynchronously. The fixture writes raw JSON below
 * the repository and reads the raw bytes back, so the file format is checked apart from the code
 * that encodes it. Two guards against lost data are covered: a repository refuses to replace a
 * file that changed since its load, and the cache drops a save whose number lies below its fence.
 * Each test gets a temporary directory of its own.
 */
#include "core/codex/CodexReadError.h"
#include "core/codex/cache/CodexCacheIO.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"
#include "tests/core/codex/ObserverProbe.h"
#include "tests/core/codex/TaskWait.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoroTask>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune::test::codexConnectionCacheTest {
namespace {

using Json = nlohmann::json;
using Case = CodexReadErrorCase;

// The prefix is 11 characters long, which the mid(11) further down relies on to cut out the bare
// UUID. The second id is in upper case and must be accepted as well.
const QString threadA = QStringLiteral("codex-live:6f9619ff-8b86-d011-b42d-00c04fc964ff");
const QString threadB = QStringLiteral("codex-live:7F9619FF-8B86-D011-B42D-00C04FC964FF");

// Gives a session that passes validation; tests then spoil one property of it.
AgentSession codexSession(const QString& id)
{
    AgentSession session;
    session.id = id;
    session.title = QStringLiteral("Title");
    session.projectName = QStringLiteral("Codex");
    session.provider = AgentProvider::codex;
    session.updatedAt = 60;
    return session;
}

class CodexConnectionCacheTest : public testing::Test
{
protected:
    void SetUp() override { ensureApplication(); }

    QString path() const { return QString::fromStdString(directory.file("data/codex-connection.json")); }
    std::string bytes() const { return readFile(directory.file("data/codex-connection.json")); }
    void writeArchive(const Json& archive) const { writeText(archive.dump()); }
    // The result of mkdir is ignored because the directory may remain from an earlier write in the
    // same test.
    void writeText(const std::string& text) const
    {
        ::mkdir(directory.file("data").c_str(), 0700);
        writeFile(directory.file("data/codex-connection.json"), text);
    }

    // The smallest archive that loads: optional members such as usage and accountKey are left out.
    static Json validJson()
    {
        return {{"schemaVersion", 1},
                {"enabled", true},
                {"sessions", Json::array()},
                {"historyReadAt", Json::object()},
                {"historyHasMore", Json::object()},
                {"hasMoreThreads", false}};
    }

    // Replaces whole top-level members and keeps the others; nested objects are not merged.
    static Json validWith(const Json& changes)
    {
        Json archive = validJson();
        archive.update(changes);
        return archive;
    }

    // Catches CodexReadError only. An exception of another type leaves the helper and fails the
    // test through gtest.
    static void expectFailure(Case reason, const std::function<void()>& call)
    {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const CodexReadError& error) {
            EXPECT_EQ(error.reason(), reason) << error.what();
        }
    }

    TemporaryDirectory directory;
};

TEST_F(CodexConnectionCacheTest, newArchiveEncodesItsRequiredMembers)
{
    // Comparing the whole object also proves that unset optional members are left out instead of
    // being written as null.
    EXPECT_EQ(encodeJson(CodexConnectionArchive{}), validWith({{"enabled", false}}));
}

TEST_F(CodexConnectionCacheTest, requiredAndOptionalKeys)
{
    writeArchive(validJson());
    const auto loaded = CodexConnectionRepository(path()).load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->historySourceUpdatedAt || loaded->usage || loaded->lastReadAt || loaded->accountKey);

    // Each key is removed from a fresh valid archive, so that one missing member alone causes the
    // failure.
    for (const char* key : {"hasMoreThreads", "schemaVersion", "historyHasMore"}) {
        SCOPED_TRACE(key);
        Json archive = validJson();
        archive.erase(key);
        writeArchive(archive);
        expectFailure(Case::invalidArchive, [&] { CodexConnectionRepository(path()).load(); });
    }
    // A member of the wrong type is refused just like a missing one.
    writeArchive(validWith({{"enabled", "yes"}}));
    expectFailure(Case::invalidArchive, [&] { CodexConnectionRepository(path()).load(); });
    // A file that does not exist is no error; load gives an empty optional.
    EXPECT_FALSE(CodexConnectionRepository(QString::fromStdString(directory.file("none.json"))).load());
}

TEST_F(CodexConnectionCacheTest, datesAreSecondsSinceReference)
{
    CodexConnectionArchive archive;
    // Zero is a real date here and must be written, not taken for "not set".
    archive.lastReadAt = 0;
    archive.historyReadAt.insert(threadA, 60);
    archive.sessions = {codexSession(threadA)};
    CodexConnectionRepository(path()).save(archive);
    const Json written = Json::parse(bytes());
    EXPECT_EQ(written["lastReadAt"], 0);
    EXPECT_EQ(written["historyReadAt"][threadA.toStdString()], 60);
    EXPECT_EQ(written["sessions"][0]["updatedAt"], 60);
    EXPECT_FALSE(written.contains("usage"));
    EXPECT_EQ(CodexConnectionRepository(path()).load(), archive);
}

TEST_F(CodexConnectionCacheTest, sizeLimitIsExact)
{
    Json archive = validJson();
    archive["padding"] = "";
    // Spaces are written as they are, so the padded text is the frame with them put in its string.
    std::string text = archive.dump();
    // The searched text is 12 characters long, so adding 11 lands between the two quotes of the
    // empty string.
    const std::size_t padding = text.find(R"("padding":"")") + 11;
    // The count is worked out before the insertion, so the text ends up at exactly maximumFileSize
    // bytes. The key itself is unknown to the archive and does not disturb loading.
    text.insert(padding, CodexConnectionRepository::maximumFileSize - text.size(), ' ');
    writeText(text);
    EXPECT_TRUE(CodexConnectionRepository(path()).load().has_value());

    // One more space takes the file a single byte over the limit.
    text.insert(padding, 1, ' ');
    writeText(text);
    expectFailure(Case::invalidArchive, [&] { CodexConnectionRepository(path()).load(); });
}

TEST_F(CodexConnectionCacheTest, invalidFileBlocksLoadAndSave)
{
    // The provider is overwritten after encoding, since codexSession sets only codex.
    const auto session = [](const QString& id, const char* provider) {
        Json encoded = encodeJson(codexSession(id));
        encoded["provider"] = provider;
        return encoded;
    };
    // In turn: another schema version, one id twice, a foreign provider, an id that is no UUID, a
    // good UUID behind the wrong prefix, and an array at the top.
    const Json files[] = {
        validWith({{"schemaVersion", 2}}),
        validWith({{"sessions", {session(threadA, "codex"), session(threadA, "codex")}}}),
        validWith({{"sessions", {session(threadA, "claude")}}}),
        validWith({{"sessions", {session(QStringLiteral("codex-live:not-a-uuid"), "codex")}}}),
        validWith({{"sessions", {session(QStringLiteral("local:") + threadA.mid(11), "codex")}}}),
        Json::parse("[]"),
    };
    for (const Json& file : files) {
        SCOPED_TRACE(file.dump());
        writeArchive(file);
        const std::string before = bytes();
        expectFailure(Case::invalidArchive, [&] { CodexConnectionRepository(path()).load(); });
        // The archive to be saved is valid; the unreadable file already there is what stops it.
        // Its bytes must survive, since a save would otherwise destroy data that load could not
        // understand.
        expectFailure(Case::invalidArchive,
                      [&] { CodexConnectionRepository(path()).save(CodexConnectionArchive{}); });
        EXPECT_EQ(bytes(), before);
    }
}

TEST_F(CodexConnectionCacheTest, archiveBreakingTheRulesIsNeverWritten)
{
    CodexConnectionArchive archive;
    // Id and provider are valid, so the demo flag alone causes the refusal.
    AgentSession demo = codexSession(threadA);
    demo.isDemo = true;
    archive.sessions = {demo};
    expectFailure(Case::invalidArchive, [&] { CodexConnectionRepository(path()).save(archive); });
    archive.sessions = {codexSession(threadA), codexSession(threadA)};
    expectFailure(Case::invalidArchive, [&] { CodexConnectionRepository(path()).save(archive); });
    // Validation comes before writing: not even a temporary file is left.
    EXPECT_TRUE(directoryEntries(directory.file("data")).empty());
}

TEST_F(CodexConnectionCacheTest, saveLeavesOnlyTheFileAndItsBackup)
{
    CodexConnectionArchive archive;
    archive.sessions = {codexSession(threadA), codexSession(threadB)};
    // Each save uses a new repository that has loaded nothing, and the second may still replace
    // the first one's file. That replacement is what makes the backup.
    CodexConnectionRepository(path()).save(archive);
    archive.enabled = true;
    CodexConnectionRepository(path()).save(archive);
    EXPECT_EQ(directoryEntries(directory.file("data")),
              (std::vector<std::string>{"codex-connection.json", "codex-connection.json.bak"}));
    struct stat status = {};
    ASSERT_EQ(::stat(directory.file("data").c_str(), &status), 0);
    // The directory was made by the save itself, since this test writes no file by hand, and only
    // its owner may enter it.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(CodexConnectionRepository(path()).load(), archive);
}

// What the caller loaded is what a save may replace: a file another process changed, made or
// deleted since is left as it is. A copy of the repository shares what was loaded.
TEST_F(CodexConnectionCacheTest, saveRefusesAFileChangedSinceTheLoad)
{
    // meanwhile plays the other process between load and save; saved tells whether the save may go
    // through.
    const struct
    {
        const char* name;
        bool fileAtLoad;
        std::function<void()> meanwhile;
        bool saved;
    } cases[] = {
        {"unchanged", true, [] {}, true},
        {"changed", true,
         [&] {
             writeArchive(validWith({{"enabled", false}}));
         },
         false},
        {"deleted", true, [&] { ::unlink(path().toLocal8Bit().constData()); }, false},
        {"made", false,
         [&] {
             writeArchive(validWith({{"enabled", false}}));
         },
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Without this the file of the previous case would still be there at the load.
        std::filesystem::remove_all(directory.file("data"));
        ::mkdir(directory.file("data").c_str(), 0700);
        if (test.fileAtLoad)
            writeArchive(validJson());
        const CodexConnectionRepository repository(path());
        // Loaded through a copy, as the cache's thread does.
        const auto loaded = [copy = repository] { return copy.load(); }();
        ASSERT_EQ(loaded.has_value(), test.fileAtLoad);
        test.meanwhile();
        // Read after the interference, so for "deleted" it is false and the refused save must not
        // bring the file back.
        const bool existed = ::access(path().toLocal8Bit().constData(), F_OK) == 0;
        const std::string before = existed ? bytes() : std::string();
        CodexConnectionArchive archive;
        archive.sessions = {codexSession(threadA)};
        if (test.saved) {
            EXPECT_NO_THROW(repository.save(archive));
            EXPECT_EQ(CodexConnectionRepository(path()).load(), archive);
            continue;
        }
        try {
            repository.save(archive);
            ADD_FAILURE() << "saved over another writer's file";
        } catch (const ArchiveWriteError& error) {
            // This refusal is an ArchiveWriteError, unlike the CodexReadError for an invalid
            // archive.
            EXPECT_EQ(error.reason(), ArchiveWriteError::Case::changed);
        }
        EXPECT_EQ(::access(path().toLocal8Bit().constData(), F_OK) == 0, existed);
        if (existed) {
            EXPECT_EQ(bytes(), before);
        }
    }
}

TEST_F(CodexConnectionCacheTest, fenceDropsOvertakenSaves)
{
    CodexCacheIO cache(path());
    CodexConnectionArchive first;
    first.hasMoreThreads = true;
    // With the fence at 5, a save numbered 4 resolves to false and leaves the disk untouched,
    // while number 5 passes, even twice.
    cache.invalidate(5);
    EXPECT_FALSE(waitForTask(cache.save(first, 4)));
    EXPECT_TRUE(directoryEntries(directory.file("data")).empty());
    CodexConnectionArchive second;
    second.enabled = true;
    EXPECT_TRUE(waitForTask(cache.save(second, 5)));
    CodexConnectionArchive third = second;
    third.accountKey = QStringLiteral("k");
    EXPECT_TRUE(waitForTask(cache.save(third, 5)));
    // The fence only rises: a lower number leaves it at 5.
    cache.invalidate(3);
    EXPECT_EQ(cache.fence(), 5);
    EXPECT_EQ(waitForTask(cache.load()), third);

    // A save that fails still raised the fence.
    CodexConnectionArchive broken;
    broken.schemaVersion = 2;
    EXPECT_THROW(waitForTask(cache.save(broken, 9)), CodexReadError);
    EXPECT_EQ(cache.fence(), 9);
}

TEST_F(CodexConnectionCacheTest, invalidateDuringSaveDropsIt)
{
    // The callback is made before the cache it needs, so it reaches it through this pointer. It is
    // atomic because the callback may run on another thread.
    std::atomic<CodexCacheIO*> self = nullptr;
    // The store raises the fence while the save waits for its turn.
    CodexCacheIO cache(path(), [&] { self.load()->invalidate(2); });
    // Must be set before the first save, or the callback would follow a null pointer.
    self = &cache;
    // The save passes as number 1 at first, but the fence is 2 when its turn comes, so it is
    // dropped.
    EXPECT_FALSE(waitForTask(cache.save(CodexConnectionArchive{}, 1)));
    EXPECT_FALSE(waitForTask(cache.load()).has_value());
}

} // namespace
} // namespace ferrolune::test::codexConnectionCacheTest
