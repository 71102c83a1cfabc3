/*
 * Checks that archive paths are refused, and what they lead to is left alone, unless they name a
 * plain private file reached through real directories. One table of unsafe entries serves two
 * tests, which place them at the target and at the backup. The others cover linked directories,
 * paths that name no file, and the anchor above which links are followed. Each refusal is checked
 * as an error case together with the state of the disk.
 */
#include "core/storage/ArchiveReadStream.h"
#include "core/storage/DurableArchiveWriter.h"
#include "core/storage/PrivateArchivePath.h"
#include "platform/DataDirectory.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "testsupport/Unprivileged.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace durableArchiveWriterSafetyTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = ArchiveWriteError::Case;

namespace {

// Puts something unsafe at `path` (the target or its backup); false when the
// account running the test cannot build the case.
using Setup = std::function<bool(const TemporaryDirectory&, const std::string& path)>;

struct UnsafeEntry
{
    const char* name;
    Setup setup;
};

// Some setups leave a second file behind, such as elsewhere or second-name, so each entry needs a
// TemporaryDirectory of its own.
const UnsafeEntry unsafeEntries[] = {
    {"symbolic link",
     [](const TemporaryDirectory& dir, const std::string& path) {
         writeFile(dir.file("elsewhere"), "elsewhere");
         return ::symlink(dir.file("elsewhere").c_str(), path.c_str()) == 0;
     }},
    {"hard-linked file",
     [](const TemporaryDirectory& dir, const std::string& path) {
         // This stays a regular file of the same owner; only its link count of 2 sets it apart.
         writeFile(path, "linked");
         return ::link(path.c_str(), dir.file("second-name").c_str()) == 0;
     }},
    {"file of another owner",
     [](const TemporaryDirectory&, const std::string& path) {
         writeFile(path, "foreign");
         // The root check comes first because an ordinary account cannot give a file away; it gets
         // false and the entry is skipped.
         return runningAsRoot() && ::chown(path.c_str(), foreignUid(), unprivilegedGid) == 0;
     }},
    {"directory",
     [](const TemporaryDirectory&, const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }},
    {"fifo",
     [](const TemporaryDirectory&, const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
};

TEST(DurableArchiveWriterSafety, RefusesAnUnsafeTargetAndLeavesItAlone)
{
    for (const auto& entry : unsafeEntries) {
        SCOPED_TRACE(entry.name);
        TemporaryDirectory dir;
        const auto target = dir.file("file.json");
        if (!entry.setup(dir, target)) {
            ASSERT_FALSE(runningAsRoot());
            continue;
        }
        // Taken before both attempts. An unchanged inode afterwards shows that the entry was not
        // replaced by a rename, which equal content alone could not show.
        const auto before = statusOf(target);
        // Read only regular files: opening a fifo would wait for a writer.
        const auto content = S_ISREG(before.st_mode) ? readFile(target) : "";

        EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::write("new", qpath(target)); }),
                  Case::unsafePath);
        EXPECT_EQ(archiveFailure(
                      [&] { ArchiveReadStream::open(qpath(target), DurableArchiveWriter::maximumSize); }),
                  Case::unsafePath);
        EXPECT_EQ(statusOf(target).st_ino, before.st_ino);
        EXPECT_EQ(statusOf(target).st_mode, before.st_mode);
        EXPECT_EQ(S_ISREG(before.st_mode) ? readFile(target) : "", content);
        // Only the symbolic link entry creates elsewhere. For the others the file is missing,
        // readFile gives an empty string and both sides are empty.
        EXPECT_EQ(readFile(dir.file("elsewhere")), exists(dir.file("elsewhere")) ? "elsewhere" : "");
        EXPECT_TRUE(temporariesIn(dir.path()).empty());
        EXPECT_FALSE(exists(target + ".bak"));
    }
}

TEST(DurableArchiveWriterSafety, UnsafeBackupBlocksChangesButNotIdenticalContent)
{
    for (const auto& entry : unsafeEntries) {
        SCOPED_TRACE(entry.name);
        TemporaryDirectory dir;
        const auto target = dir.file("file.json");
        // A first write leaves no backup, so the .bak name is still free for the setup to fill.
        DurableArchiveWriter::write("current", qpath(target));
        if (!entry.setup(dir, target + ".bak")) {
            ASSERT_FALSE(runningAsRoot());
            continue;
        }

        // Identical bytes succeed because nothing has to be replaced and the backup is not needed.
        // Different bytes would first have to save "current" there, which the unsafe entry
        // prevents.
        EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::write("current", qpath(target)); }),
                  std::nullopt);
        EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::write("new", qpath(target)); }),
                  Case::unsafePath);
        EXPECT_EQ(readFile(target), "current");
        EXPECT_TRUE(temporariesIn(dir.path()).empty());
    }
}

TEST(DurableArchiveWriterSafety, RefusesADirectoryReachedThroughALink)
{
    TemporaryDirectory dir;
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(dir.file("real").c_str(), dir.file("link").c_str()), 0);

    // The second path also lacks a folder below the link. The refusal has to come before missing
    // folders are created, or deeper would turn up in real.
    for (const char* path : {"link/file.json", "link/deeper/file.json"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::write("new", qpath(dir.file(path))); }),
                  Case::unsafePath);
        EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::read(qpath(dir.file(path))); }),
                  Case::unsafePath);
    }
    EXPECT_FALSE(exists(dir.file("real/file.json")));
    EXPECT_FALSE(exists(dir.file("real/deeper")));
}

TEST(DurableArchiveWriterSafety, RefusesPathsThatNameNoFile)
{
    TemporaryDirectory dir;
    // Read as a C string this path would end at the null character and name a valid file. It has
    // to be refused whole, and the last check shows that the shortened name was not written.
    const auto cut = qpath(dir.file("file.json")) + QChar(0) + QStringLiteral("tail");
    // "/" has no last component, and "." and ".." name directories, so none of these leaves a file
    // name to write to.
    for (const auto& path : {QString(), QStringLiteral("relative/file.json"), QStringLiteral("/"),
                             QStringLiteral("/tmp/.."), QStringLiteral("/tmp/."), cut}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::write("new", path); }), Case::unsafePath);
    }
    EXPECT_FALSE(exists(dir.file("file.json")));
}

// The data directory is resolved once at start-up; links above it belong to
// the system (a home reached through /home -> /var/home) and are followed,
// while the directory itself and everything below it must be real.
TEST(PrivateArchivePath, FollowsLinksOnlyAboveTheAnchor)
{
    TemporaryDirectory dir;
    ASSERT_EQ(::mkdir(dir.file("var-home").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(dir.file("var-home").c_str(), dir.file("home").c_str()), 0);
    const auto anchor = qpath(dir.file("home/data"));

    // Neither data nor sub exists yet: parent creates both with mode 0700 and returns the last
    // component as the name, without creating the file. As home is a link above the anchor, the
    // folders appear in var-home.
    auto parent = PrivateArchivePath::parent(qpath(dir.file("home/data/sub/file.json")), anchor);
    EXPECT_EQ(parent.name, "file.json");
    EXPECT_EQ(statusOf(dir.file("var-home/data/sub")).st_mode & 07777, 0700u);
    EXPECT_EQ(statusOf(dir.file("var-home/data")).st_mode & 07777, 0700u);

    // The link leads to a real folder inside the same data directory and is refused all the same;
    // below the anchor it does not matter where a link points.
    ASSERT_EQ(::symlink(dir.file("var-home/data/sub").c_str(), dir.file("var-home/data/below").c_str()), 0);
    EXPECT_EQ(
        archiveFailure([&] { PrivateArchivePath::parent(qpath(dir.file("home/data/below/f")), anchor); }),
        Case::unsafePath);

    // Here the anchor's own last component is the link, so following stops one step before the
    // anchor and not at it.
    ASSERT_EQ(::symlink(dir.file("var-home/data").c_str(), dir.file("var-home/linked-data").c_str()), 0);
    const auto linkedAnchor = qpath(dir.file("home/linked-data"));
    EXPECT_EQ(archiveFailure(
                  [&] { PrivateArchivePath::parent(qpath(dir.file("home/linked-data/f")), linkedAnchor); }),
              Case::unsafePath);

    // This path does not lie below the given anchor, which is refused with the same case as a
    // link.
    EXPECT_EQ(archiveFailure([&] { PrivateArchivePath::parent(qpath(dir.file("outside/f")), anchor); }),
              Case::unsafePath);
}

TEST(PrivateArchivePath, AnchorsAtTheResolvedDataDirectory)
{
    TemporaryDirectory dir;
    ASSERT_EQ(::mkdir(dir.file("var-home").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(dir.file("var-home").c_str(), dir.file("home").c_str()), 0);
    // The first call of DataDirectory::path in a process fixes its answer, so the variable has to
    // be set before that call and can be cleared right after it. Clearing it before the skip keeps
    // it from reaching later tests.
    qputenv("FerroluneDataDirectory", QByteArray::fromStdString(dir.file("home/Ferrolune")));
    const auto resolved = qpath(dir.file("var-home/Ferrolune"));
    const bool fixedEarlier = DataDirectory::path() != resolved;
    qunsetenv("FerroluneDataDirectory");
    if (fixedEarlier)
        GTEST_SKIP() << "an earlier test in this process fixed the data directory";

    EXPECT_EQ(PrivateArchivePath::anchor(resolved + QStringLiteral("/sub/f.json")), resolved);
    EXPECT_EQ(
        archiveFailure([&] { DurableArchiveWriter::write("x", resolved + QStringLiteral("/sub/f.json")); }),
        std::nullopt);
    // The write above has created Ferrolune, which this link needs as its parent folder.
    ASSERT_EQ(::symlink(dir.file("var-home").c_str(), dir.file("var-home/Ferrolune/linked").c_str()), 0);
    EXPECT_EQ(archiveFailure(
                  [&] { DurableArchiveWriter::write("x", resolved + QStringLiteral("/linked/f.json")); }),
              Case::unsafePath);
    // Outside the data directory every link on the way is refused.
    EXPECT_EQ(
        archiveFailure([&] { DurableArchiveWriter::write("x", qpath(dir.file("home/elsewhere.json"))); }),
        Case::unsafePath);
}

TEST(PrivateArchivePath, PassesThroughDirectoriesThatCanBeSearchedButNotListed)
{
    TemporaryDirectory dir;
    ASSERT_EQ(::mkdir(dir.file("home").c_str(), 0711), 0);
    // Permission bits do not hold root back, so the tree is handed over and the write runs as an
    // unprivileged account; otherwise the case would prove nothing.
    handToUnprivileged(dir.path());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    runUnprivileged([&] {
        // Mode 0311 lets the owner pass through home and create entries in it but not read its
        // listing, so opening it for reading would fail. The write still has to create d and the
        // file. The mode is set to 0700 afterwards so that the folder can be listed again.
        ASSERT_EQ(::chmod(dir.file("home").c_str(), 0311), 0);
        EXPECT_EQ(
            archiveFailure([&] { DurableArchiveWriter::write("x", qpath(dir.file("home/d/file.json"))); }),
            std::nullopt);
        ::chmod(dir.file("home").c_str(), 0700);
    });
    EXPECT_EQ(readFile(dir.file("home/d/file.json")), "x");
}

} // namespace

} // namespace durableArchiveWriterSafetyTest
