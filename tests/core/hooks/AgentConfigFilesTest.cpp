// Reading and replacing agents' files and private records without links, over no other writer.
#include "core/hooks/AgentConfigFiles.h"

#include "TypedFailure.h"
#include "core/hooks/AgentConfigError.h"
#include "testsupport/AccessList.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace agentConfigFilesTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = AgentConfigErrorCase;

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat status
    {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The agent's save by rename, landing while the old version is open for reading.
std::string savedByRename;
std::string renamedOver;

void saveByRename(const std::string&)
{
    ::rename(savedByRename.c_str(), renamedOver.c_str());
}

class AgentConfigFilesTest : public ::testing::Test
{
protected:
    AgentConfigFilesTest()
    {
        ::mkdir(root().c_str(), 0700);
        ::mkdir(m_home.file(".claude").c_str(), 0700);
    }

    std::string home() const { return m_home.path(); }
    std::string root() const { return m_home.file("data"); }
    std::string settings() const { return m_home.file(".claude/settings.json"); }
    AgentConfigFiles files() const { return AgentConfigFiles(home(), root()); }

    std::optional<AgentConfigSnapshot> read(const std::string& path, bool privateOnly = false) const
    {
        return files().snapshot(path, privateOnly);
    }

    std::vector<std::string> temporaries(const std::string& directory) const
    {
        std::vector<std::string> found;
        for (const auto& name : directoryEntries(directory)) {
            if (name.rfind(".ferrolune-", 0) == 0)
                found.push_back(name);
        }
        return found;
    }

    TemporaryDirectory m_home;
};

TEST_F(AgentConfigFilesTest, MakesMissingDirectoriesOnlyInsideTheHome)
{
    files().replace(m_home.file(".cursor/deep/hooks.json"), "{}", std::nullopt, false);
    EXPECT_EQ(readFile(m_home.file(".cursor/deep/hooks.json")), "{}");
    EXPECT_EQ(modeOf(m_home.file(".cursor")), 0700u);
    EXPECT_EQ(modeOf(m_home.file(".cursor/deep/hooks.json")), 0600u);
    EXPECT_FALSE(read(m_home.file(".qwen/settings.json")));
    EXPECT_FALSE(read(settings()));
    // Above the home nothing is made: the home's parent names a directory that is not there.
    const AgentConfigFiles outside(m_home.file("absent/home"), m_home.file("absent/home/data"));
    EXPECT_THROW(outside.directory(m_home.file("absent/home/.claude"), true, false), MissingDirectory);
    EXPECT_EQ(configFailure([&] { files().directory("/etc", false, false); }), Case::unsafePath);
}

TEST_F(AgentConfigFilesTest, RefusesLinksAndSharedFiles)
{
    writeFile(m_home.file("elsewhere.json"), "{}");
    struct Row
    {
        const char* name;
        std::function<void()> arrange;
        std::string path;
        bool privateOnly = false;
    };
    const Row rows[] = {
        {"link as target", [&] { ::symlink(m_home.file("elsewhere.json").c_str(), settings().c_str()); },
         settings()},
        {"link as directory",
         [&] { ::symlink(m_home.file(".claude").c_str(), m_home.file(".linked").c_str()); },
         m_home.file(".linked/settings.json")},
        {"hard link", [&] { ::link(m_home.file("elsewhere.json").c_str(), settings().c_str()); }, settings()},
        {"group-writable",
         [&] {
             writeFile(settings(), "{}");
             ::chmod(settings().c_str(), 0664);
         },
         settings()},
        {"group-writable directory", [&] { ::chmod(m_home.file(".claude").c_str(), 0770); }, settings()},
        {"record 0644",
         [&] {
             ::mkdir((root() + "/private").c_str(), 0700);
             writeFile(root() + "/private/r.json", "{}");
             ::chmod((root() + "/private/r.json").c_str(), 0644);
         },
         root() + "/private/r.json", true},
        {"root 0755", [&] { ::chmod(root().c_str(), 0755); }, root() + "/r.json", true},
        {"too large", [&] { writeFile(settings(), std::string(AgentConfigFiles::sizeLimit + 1, ' ')); },
         settings()},
    };
    for (const auto& row : rows) {
        ::unlink(settings().c_str());
        row.arrange();
        EXPECT_EQ(configFailure([&] { read(row.path, row.privateOnly); }), Case::unsafePath) << row.name;
        EXPECT_EQ(configFailure([&] { files().replace(row.path, "{}", std::nullopt, row.privateOnly); }),
                  Case::unsafePath)
            << row.name;
        ::chmod(m_home.file(".claude").c_str(), 0700);
        ::chmod(root().c_str(), 0700);
    }
    writeFile(settings(), std::string(AgentConfigFiles::sizeLimit, ' '));
    EXPECT_EQ(read(settings())->bytes.size(), AgentConfigFiles::sizeLimit);
}

TEST_F(AgentConfigFilesTest, RefusesALinkAboveTheHome)
{
    ::mkdir(m_home.file("real").c_str(), 0700);
    ::mkdir(m_home.file("real/home").c_str(), 0700);
    ::symlink(m_home.file("real").c_str(), m_home.file("via").c_str());
    const AgentConfigFiles linked(m_home.file("via/home"), m_home.file("via/home/data"));
    EXPECT_EQ(configFailure([&] { linked.snapshot(m_home.file("via/home/settings.json"), false); }),
              Case::unsafePath);
}

TEST_F(AgentConfigFilesTest, RefusesAForeignOwnerAndAnAccessListOnTheHome)
{
    writeFile(settings(), "{}");
    if (runningAsRoot()) {
        ASSERT_EQ(::chown(settings().c_str(), foreignUid(), foreignUid()), 0);
        EXPECT_EQ(configFailure([&] { read(settings()); }), Case::unsafePath);
        ASSERT_EQ(::chown(settings().c_str(), 0, 0), 0);
    }
    if (!grantByAccessList(home()))
        GTEST_SKIP() << "no access-control lists here";
    EXPECT_EQ(configFailure([&] { read(settings()); }), Case::unsafePath);
}

TEST_F(AgentConfigFilesTest, KeepsTheModeAndAttributesOfTheAgentsFile)
{
    writeFile(settings(), "{}");
    ::chmod(settings().c_str(), 0644);
    const bool attributes = ::setxattr(settings().c_str(), "user.origin", "agent", 5, 0) == 0;
    files().replace(settings(), "{\"a\":1}", read(settings()), false);
    EXPECT_EQ(readFile(settings()), "{\"a\":1}");
    EXPECT_EQ(modeOf(settings()), 0644u);
    if (attributes) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(settings().c_str(), "user.origin", value, sizeof value), 5);
        EXPECT_STREQ(value, "agent");
    }
    files().privateWrite("{}", root() + "/private/claude/ownership.json");
    EXPECT_EQ(modeOf(root() + "/private/claude/ownership.json"), 0600u);
    EXPECT_EQ(modeOf(root() + "/private/claude"), 0700u);
    EXPECT_TRUE(temporaries(m_home.file(".claude")).empty());
}

TEST_F(AgentConfigFilesTest, NeverWritesOverAnotherVersion)
{
    writeFile(settings(), "{}");
    const auto seen = read(settings());
    writeFile(settings(), "{\"theirs\":1}");
    EXPECT_EQ(configFailure([&] { files().replace(settings(), "{\"ours\":1}", seen, false); }),
              Case::changed);
    EXPECT_EQ(readFile(settings()), "{\"theirs\":1}");
    // A name that appears between the check and the rename stays the other writer's.
    const std::string fresh = m_home.file(".claude/new.json");
    const auto appear = [&] { writeFile(fresh, "theirs"); };
    EXPECT_EQ(configFailure([&] { files().replace(fresh, "ours", std::nullopt, false, appear); }),
              Case::changed);
    EXPECT_EQ(readFile(fresh), "theirs");
    // A private record changed after it was read.
    const std::string record = root() + "/private/claude/ownership.json";
    files().privateWrite("one", record);
    const auto before = read(record, true);
    files().privateWrite("two", record);
    EXPECT_EQ(configFailure([&] { files().replace(record, "three", before, true); }), Case::changed);
    EXPECT_EQ(readFile(record), "two");
    EXPECT_TRUE(temporaries(m_home.file(".claude")).empty());
}

TEST_F(AgentConfigFilesTest, UndoesAnExchangeThatDisplacedAnotherWrite)
{
    writeFile(settings(), "{}");
    const auto saveMeanwhile = [&] {
        const std::string other = m_home.file(".claude/other");
        writeFile(other, "{\"saved\":1}");
        ::rename(other.c_str(), settings().c_str());
    };
    EXPECT_EQ(configFailure([&] {
                  files().replace(settings(), "{\"ours\":1}", read(settings()), false, saveMeanwhile, {},
                                  root() + "/private/claude/recovery");
              }),
              Case::changed);
    EXPECT_EQ(readFile(settings()), "{\"saved\":1}");
    EXPECT_TRUE(temporaries(m_home.file(".claude")).empty());
}

TEST_F(AgentConfigFilesTest, RetainsAConflictItCannotUndo)
{
    writeFile(settings(), "{}");
    const auto save = [&](const char* bytes) {
        const std::string other = m_home.file(".claude/other");
        writeFile(other, bytes);
        ::rename(other.c_str(), settings().c_str());
    };
    const std::string recovery = root() + "/private/claude/recovery";
    EXPECT_EQ(configFailure([&] {
                  files().replace(
                      settings(), "{\"ours\":1}", read(settings()), false, [&] { save("first"); },
                      [&] { save("second"); }, recovery);
              }),
              Case::recoveryRequired);
    EXPECT_EQ(readFile(settings()), "second");
    const auto conflicts = directoryEntries(recovery);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_TRUE(conflicts[0].ends_with(".conflict"));
    EXPECT_EQ(readFile(recovery + "/" + conflicts[0]), "first");
    EXPECT_EQ(modeOf(recovery + "/" + conflicts[0]), 0600u);
    EXPECT_TRUE(temporaries(m_home.file(".claude")).empty());

    // A private record has no recovery directory: the displaced version stays as the temporary.
    const std::string record = root() + "/private/claude/ownership.json";
    files().privateWrite("one", record);
    const auto replaceRecord = [&] {
        writeFile(root() + "/private/claude/x", "theirs");
        ::rename((root() + "/private/claude/x").c_str(), record.c_str());
    };
    const auto replaceAgain = [&] {
        writeFile(root() + "/private/claude/x", "again");
        ::rename((root() + "/private/claude/x").c_str(), record.c_str());
    };
    EXPECT_EQ(configFailure([&] {
                  files().replace(record, "two", read(record, true), true, replaceRecord, replaceAgain);
              }),
              Case::recoveryRequired);
    const auto left = temporaries(root() + "/private/claude");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(readFile(root() + "/private/claude/" + left[0]), "theirs");
}

// Only the exact temporary names of ours go: regular files of the user, never what a link points
// to, never a directory, a FIFO or another account's file under such a name.
TEST_F(AgentConfigFilesTest, RemovesOnlyItsOwnLeftTemporaries)
{
    const std::string uuid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    const std::string directory = m_home.file(".claude");
    const auto at = [&](const std::string& name) { return directory + "/" + name; };
    const std::string outside = m_home.file("outside.json");
    writeFile(outside, "kept");
    struct Row
    {
        std::string name;
        std::function<void(const std::string&)> make;
        bool removed;
    };
    const auto file = [](const std::string& path) { writeFile(path, "old settings"); };
    const Row rows[] = {
        {".ferrolune-" + uuid + ".tmp", file, true},
        {".ferrolune-e621e1f8-c36c-495a-93fc-0c247a3e6e5f.tmp", file, false},
        {".ferrolune-" + uuid + ".tmp.bak", file, false},
        {".ferrolune-" + uuid, file, false},
        {"ferrolune-" + uuid + ".tmp", file, false},
        {".ferrolune-write-" + uuid, file, false},
        {".ferrolune-" + uuid.substr(0, 35) + "A.tmp",
         [&](const std::string& path) { ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0); }, false},
        {".ferrolune-" + uuid.substr(0, 35) + "B.tmp",
         [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, false},
        {".ferrolune-" + uuid.substr(0, 35) + "C.tmp",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
        {".ferrolune-" + uuid.substr(0, 35) + "D.tmp",
         [&](const std::string& path) {
             file(path);
             if (runningAsRoot()) {
                 ASSERT_EQ(::chown(path.c_str(), foreignUid(), foreignUid()), 0);
             }
         },
         !runningAsRoot()},
    };
    for (const auto& row : rows)
        row.make(at(row.name));
    const FileDescriptor descriptor = files().directory(directory, false, false);
    AgentConfigFiles::removeTemporaries(descriptor.get());
    for (const auto& row : rows) {
        struct stat status
        {};
        EXPECT_EQ(::lstat(at(row.name).c_str(), &status) != 0, row.removed) << row.name;
    }
    EXPECT_EQ(readFile(outside), "kept");
}

// A file the agent replaced by rename while it was read has no link left: that is a change,
// not an unsafe path.
TEST_F(AgentConfigFilesTest, ReportsAFileRenamedOverDuringTheReadAsChanged)
{
    writeFile(settings(), "{}");
    savedByRename = m_home.file(".claude/settings.json.new");
    renamedOver = settings();
    writeFile(savedByRename, "{\"model\": \"opus\"}");
    {
        const TestSeam<void(const std::string&)>::Scope seam(AgentConfigFiles::fileOpened, saveByRename);
        EXPECT_EQ(configFailure([&] { read(settings()); }), Case::changed);
    }
    EXPECT_EQ(read(settings())->bytes, "{\"model\": \"opus\"}");
}

} // namespace

} // namespace agentConfigFilesTest
