/*
 * Checks which entries a sweep of leftover temporaries deletes from a data directory and which it
 * must leave. One test only feeds names to the matcher. The other two build a real tree, take an
 * AppDataLease on its data folder, hand that lease to the sweep and compare the removal count with
 * what is still on disk.
 */
#include "core/storage/ArchiveTemporarySweep.h"

#include "core/storage/AppDataLease.h"
#include "core/storage/DurableArchiveWriter.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "testsupport/Unprivileged.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archiveTemporarySweepTest {

using namespace ferrolune;
using namespace ferrolune::test;

namespace {

// The first row of the name test shows that this name matches, so an entry bearing it that
// survives a sweep owes that to its type, its owner or its place in the tree.
const std::string temporary = ".ferrolune-write-E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TEST(ArchiveTemporarySweep, RecognisesOnlyTheWritersOwnNames)
{
    struct Row
    {
        std::string name;
        bool matches;
    };
    // The rejected rows show what breaks a match: lower-case digits, no identifier, missing
    // hyphens, an unknown prefix or anything after the identifier. A name ending in .bak or
    // .conflict is kept, so the match has to cover the name to its end.
    const Row rows[] = {
        {temporary, true},
        {".ferrolune-write-e621e1f8-c36c-495a-93fc-0c247a3e6e5f", false},
        {".ferrolune-write-", false},
        {".ferrolune-write-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.bak", false},
        {".ferrolune-write-E621E1F8C36C495A93FC0C247A3E6E5F", false},
        {".write-E621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {".hook-install-E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {".hook-owner-E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {".hook-install-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.conflict", false},
        {".hook-lock-E621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {"file.json", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ArchiveTemporarySweep::isTemporaryName(row.name), row.matches) << row.name;
}

// Builds something at `path` under a temporary's name that must stay; false when the account
// running the test cannot build it.
using Setup = std::function<bool(const TemporaryDirectory&, const std::string& path)>;

struct Survivor
{
    const char* name;
    Setup setup;
};

TEST(ArchiveTemporarySweep, RemovesOnlyTheUsersRegularTemporariesAndFollowsNoLink)
{
    const Survivor survivors[] = {
        {"link to a file",
         [](const TemporaryDirectory& dir, const std::string& path) {
             return ::symlink(dir.file("outside/target").c_str(), path.c_str()) == 0;
         }},
        {"directory",
         [](const TemporaryDirectory&, const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }},
        {"fifo", [](const TemporaryDirectory&,
                    const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"file of another owner",
         [](const TemporaryDirectory&, const std::string& path) {
             // Giving a file away needs root. Without it the row returns false before chown is
             // tried, and the loop moves on to a fresh directory.
             writeFile(path, "foreign");
             return runningAsRoot() && ::chown(path.c_str(), foreignUid(), unprivilegedGid) == 0;
         }},
    };
    for (const auto& survivor : survivors) {
        SCOPED_TRACE(survivor.name);
        TemporaryDirectory dir;
        ASSERT_EQ(::mkdir(dir.file("outside").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(dir.file("data").c_str(), 0700), 0);
        writeFile(dir.file("outside/target"), "kept");
        const auto survivorPath = dir.file("data/" + temporary);
        // Only a run without root may skip a row; as root a setup that fails ends the test, so a
        // case cannot go missing unnoticed.
        if (!survivor.setup(dir, survivorPath)) {
            ASSERT_FALSE(runningAsRoot());
            continue;
        }
        // A linked folder leads out of the data directory: what lies behind it is not ours.
        writeFile(dir.file("outside/" + temporary), "outside");
        ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("data/linked").c_str()), 0);
        writeFile(dir.file("data/file.json"), "data");
        writeFile(dir.file("data/file.json.bak"), "backup");

        const AppDataLease lease(qpath(dir.file("data")));
        const auto result = ArchiveTemporarySweep::run(lease);
        // Two entries bear a matching name: the survivor, and the file in outside that is
        // reachable through data/linked. A sweep that followed the folder link would count 1 here.
        EXPECT_EQ(result.removed, 0u);
        EXPECT_TRUE(exists(survivorPath));
        EXPECT_EQ(readFile(dir.file("outside/" + temporary)), "outside");
        EXPECT_EQ(readFile(dir.file("outside/target")), "kept");
        EXPECT_EQ(readFile(dir.file("data/file.json")), "data");
        EXPECT_EQ(readFile(dir.file("data/file.json.bak")), "backup");
    }
}

TEST(ArchiveTemporarySweep, WalksFoldersDownToTheDepthBound)
{
    TemporaryDirectory dir;
    std::string folder = dir.file("data");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    std::vector<std::string> within;
    // The bound is inclusive and data itself is depth 0, so a bound of 2 would record three
    // folders. Each pass ends by creating the next level, which leaves folder one level below the
    // last recorded one.
    for (int depth = 0; depth <= ArchiveTemporarySweep::maximumDepth; ++depth) {
        writeFile(folder + "/" + temporary, "stale");
        writeFile(folder + "/file.json", "data");
        within.push_back(folder);
        folder += "/d";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    writeFile(folder + "/" + temporary, "too deep");

    const AppDataLease lease(qpath(dir.file("data")));
    const auto result = ArchiveTemporarySweep::run(lease);
    EXPECT_EQ(result.removed, within.size());
    // A folder beyond the bound makes the result incomplete even though the temporaries within
    // reach were all removed, so the flag and the count have to be read separately.
    EXPECT_FALSE(result.complete);
    for (const auto& path : within) {
        EXPECT_FALSE(exists(path + "/" + temporary)) << path;
        EXPECT_EQ(readFile(path + "/file.json"), "data") << path;
    }
    EXPECT_EQ(readFile(folder + "/" + temporary), "too deep");
}

} // namespace

} // namespace archiveTemporarySweepTest
