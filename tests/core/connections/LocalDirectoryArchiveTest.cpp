/*
 * Writes archive files by hand, loads them through LocalDirectoryArchive, and checks which ones
 * are accepted and what a save leaves on disk. The helpers build JSON in layers: a session becomes
 * a record, records go under provider names, and document() wraps them with a schema version. The
 * refusal cases start from valid content or a valid target and alter it in one respect, so a
 * refusal points to that one rule. The limits are tested from both sides, in separate tests. The
 * last test kills a child process during repeated saves and expects the file to load afterwards.
 */
#include "core/connections/LocalDirectoryArchive.h"

#include "core/json/JsonRecord.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "tests/core/connections/DirectorySessionFixture.h"
#include "testsupport/Processes.h"
#include "testsupport/TemporaryDirectory.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::localDirectoryArchiveTest {
using namespace Qt::StringLiterals;

namespace {

using test::directorySession;

QString qpath(const std::string& path)
{
    return QString::fromStdString(path);
}

// The schema number defaults to 1, the version the loading tests accept; the "schema 2" case
// passes another to get an otherwise valid file refused.
std::string document(const Json& providers, int schema = 1)
{
    Json root = Json::object();
    root["schemaVersion"] = schema;
    root["providers"] = providers;
    return dumpJson(root);
}

// The 10 is the record's lastReadAt, so records built here carry that key unless a test overwrites
// it.
Json recordOf(QList<AgentSession> sessions, bool enabled = true)
{
    return encodeJson(LocalDirectoryRecord{enabled, std::move(sessions), 10});
}

// Starts from an acceptable session and applies `change` before encoding, so the altered field is
// the sole reason a load can fail.
Json claudeWith(const std::function<void(AgentSession&)>& change)
{
    AgentSession session = directorySession(u"a"_s, 5);
    change(session);
    Json providers = Json::object();
    providers["claude"] = recordOf({session});
    return providers;
}

// Pads a usable document with trailing spaces to exactly `size` bytes.
std::string padded(qint64 size)
{
    // `size` must not be smaller than the document itself, because the unsigned subtraction below
    // would wrap round. Spaces after the closing brace keep the text valid JSON, so the length is
    // what a test varies.
    std::string text = document(Json::object());
    text.append(static_cast<size_t>(size) - text.size(), ' ');
    return text;
}

class LocalDirectoryArchiveTest : public ::testing::Test
{
protected:
    test::TemporaryDirectory directory;
    // Declared after `directory` because its initializer calls into it, and members are
    // initialized in declaration order.
    std::string file = directory.file("directory-agent-connections.json");
};

TEST_F(LocalDirectoryArchiveTest, MissingFileIsAnEmptyArchive)
{
    const auto archive = LocalDirectoryArchive::load(qpath(file));
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->record(AgentProvider::claude));
}

TEST_F(LocalDirectoryArchiveTest, UnusableFilesBlockAndKeepTheirBytes)
{
    // One session more than the 500 that LargestFileAndFullRecordAreRead expects to load.
    QList<AgentSession> many;
    for (int index = 0; index < 501; ++index)
        many.append(directorySession(QString::number(index), index));
    Json tooMany = Json::object();
    tooMany["claude"] = recordOf(many);

    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // The size in the first case is 4 * 1024 * 1024, and a file of exactly that length is already
    // refused; one byte less loads in the next test.
    const std::vector<Case> cases{
        {"4,194,304 bytes", [](const std::string& path) { test::writeFile(path, padded(4194304)); }},
        {"schema 2", [](const std::string& path) { test::writeFile(path, document(Json::object(), 2)); }},
        {"501 sessions", [&](const std::string& path) { test::writeFile(path, document(tooMany)); }},
        {"foreign prefix",
         [](const std::string& path) {
             // The record stays under "claude" and the session's provider is unchanged; the id
             // prefix alone names another provider.
             test::writeFile(path, document(claudeWith(
                                       [](AgentSession& s) { s.id = u"local-directory:kimi-code:a"_s; })));
         }},
        {"running",
         [](const std::string& path) {
             test::writeFile(path,
                             document(claudeWith([](AgentSession& s) { s.phase = SessionPhase::running; })));
         }},
        {"summary",
         [](const std::string& path) {
             test::writeFile(path, document(claudeWith([](AgentSession& s) { s.summary = u"x"_s; })));
         }},
        {"message",
         [](const std::string& path) {
             test::writeFile(path, document(claudeWith(
                                       [](AgentSession& s) { s.messages.append(ConversationMessage{}); })));
         }},
        {"demo",
         [](const std::string& path) {
             test::writeFile(path, document(claudeWith([](AgentSession& s) { s.isDemo = true; })));
         }},
        {"not JSON", [](const std::string& path) { test::writeFile(path, "{\"schemaVersion\":1,"); }},
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link",
         [this](const std::string& path) {
             // The target is a valid empty archive, so the refusal comes from the link and not
             // from what it points to.
             const std::string target = directory.file("elsewhere.json");
             test::writeFile(target, document(Json::object()));
             ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
         }},
    };
    for (const Case& each : cases) {
        // Clears what the previous case left, since mkfifo and symlink fail when the path exists.
        // In the first pass there is nothing to remove and the ignored error does no harm.
        SCOPED_TRACE(each.name);
        ::unlink(file.c_str());
        each.make(file);
        struct stat before
        {};
        // lstat looks at the link itself instead of its target. It also stops the test if a case
        // made nothing, because an ASSERT inside a case's lambda returns from that lambda alone.
        ASSERT_EQ(::lstat(file.c_str(), &before), 0);
        // For the FIFO this must return without waiting: no process has the other end open, so an
        // ordinary blocking open for reading would hang here.
        EXPECT_FALSE(LocalDirectoryArchive::load(qpath(file)));
        struct stat after
        {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

TEST_F(LocalDirectoryArchiveTest, LargestFileAndFullRecordAreRead)
{
    // 4194303 is one byte below the refused size, so the limit is exclusive, whereas the 500
    // sessions below are an inclusive limit.
    test::writeFile(file, padded(4194303));
    EXPECT_TRUE(LocalDirectoryArchive::load(qpath(file)));

    QList<AgentSession> full;
    for (int index = 0; index < 500; ++index)
        full.append(directorySession(QString::number(index), index));
    Json providers = Json::object();
    providers["claude"] = recordOf(full);
    test::writeFile(file, document(providers));
    const auto archive = LocalDirectoryArchive::load(qpath(file));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->record(AgentProvider::claude)->sessions.size(), 500);
}

TEST_F(LocalDirectoryArchiveTest, OtherMembersSurviveAndUnknownKeysGo)
{
    Json providers = Json::object();
    // Disabled and with a read time, so the comparison after the save covers more than the session
    // list.
    providers["codex"] = recordOf({directorySession(u"c"_s, 1, AgentProvider::codex)}, false);
    Json root = Json::parse(document(providers));
    // A top-level key the archive does not know: loading tolerates it and saving leaves it out.
    root["extra"] = "dropped";
    test::writeFile(file, root.dump());

    auto archive = LocalDirectoryArchive::load(qpath(file));
    ASSERT_TRUE(archive);
    archive
        ->replacing(AgentProvider::claude,
                    LocalDirectoryRecord{true, {directorySession(u"a"_s, 2)}, std::nullopt})
        .save(qpath(file));

    const Json saved = Json::parse(test::readFile(file));
    // Compares parsed values, so a difference in spacing or key order between the two writers does
    // not matter.
    EXPECT_EQ(saved["providers"]["codex"], providers["codex"]);
    EXPECT_FALSE(saved.contains("extra"));
    // The new record has no read time, which is written as a missing key and not as null.
    EXPECT_FALSE(saved["providers"]["claude"].contains("lastReadAt"));
    struct stat status
    {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
}

TEST_F(LocalDirectoryArchiveTest, NullReadTimeIsNoReadTime)
{
    Json providers = Json::object();
    providers["claude"] = recordOf({});
    // Replaces the 10 that recordOf wrote with an explicit null, which has to load the same way as
    // a missing key.
    providers["claude"]["lastReadAt"] = nullptr;
    test::writeFile(file, document(providers));
    const auto archive = LocalDirectoryArchive::load(qpath(file));
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->record(AgentProvider::claude)->lastReadAt);
}

TEST_F(LocalDirectoryArchiveTest, SaveRefusesLinksAndFourMebibytes)
{
    const std::string original = document(Json::object());
    test::writeFile(file, original);
    // Titles are free text: enough of them pass the session limits yet not the size limit.
    QList<AgentSession> large;
    for (int index = 0; index < 500; ++index) {
        AgentSession session = directorySession(QString::number(index), index);
        // The titles alone take 500 * 9000 = 4,500,000 bytes, more than the 4,194,304 limit, while
        // the session count stays at its permitted 500.
        session.title = QString(9000, u'x');
        large.append(session);
    }
    const LocalDirectoryArchive oversized =
        LocalDirectoryArchive().replacing(AgentProvider::claude, LocalDirectoryRecord{true, large, 1});
    try {
        oversized.save(qpath(file));
        // FAIL returns from the test and does not throw, so the catch below cannot hide a save
        // that went through.
        FAIL() << "saved";
    } catch (const LocalDirectoryError& error) {
        EXPECT_EQ(error.reason(), LocalDirectoryError::Case::invalidArchive);
    }
    // The refused save must leave the earlier file byte for byte as it was.
    EXPECT_EQ(test::readFile(file), original);

    // Here the link is in the directory part of the path and the file itself does not exist, so
    // checking the last path component alone would miss it.
    const std::string real = directory.file("real");
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(real.c_str(), directory.file("via").c_str()), 0);
    try {
        LocalDirectoryArchive().save(qpath(directory.file("via/directory-agent-connections.json")));
        FAIL() << "saved";
    } catch (const LocalDirectoryError& error) {
        EXPECT_EQ(error.reason(), LocalDirectoryError::Case::invalidArchive);
    }
}

TEST_F(LocalDirectoryArchiveTest, ChildKilledMidSaveLeavesALoadableFile)
{
    QList<AgentSession> sessions;
    for (int index = 0; index < 400; ++index)
        sessions.append(directorySession(QString::number(index), index));
    const LocalDirectoryArchive archive =
        LocalDirectoryArchive().replacing(AgentProvider::claude, LocalDirectoryRecord{true, sessions, 1});
    // Puts a complete file in place before the child starts. The child then saves the same archive
    // repeatedly, so 400 sessions is the right answer whichever save finished last.
    archive.save(qpath(file));

    // The child sends one byte after its first completed save, so the kill comes while it is in
    // its save loop and not before it has started.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = test::forkQuietly();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        bool told = false;
        for (;;) {
            archive.save(qpath(file));
            if (!told) {
                told = ::write(ready[1], "x", 1) == 1;
            }
        }
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own write end, so if the child dies early this read returns 0 and
    // the test fails instead of blocking.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    // The child is reaped before the load, so no save can still be changing the file while it is
    // read.
    int status = 0;
    ::waitpid(child, &status, 0);

    const auto loaded = LocalDirectoryArchive::load(qpath(file));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->record(AgentProvider::claude)->sessions.size(), 400);
}

} // namespace
} // namespace ferrolune::localDirectoryArchiveTest
