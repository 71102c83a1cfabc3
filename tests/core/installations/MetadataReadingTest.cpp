/*
 * Checks AgentVersionMetadata against real files: reading a metadata file, opening a directory,
 * resolving a command, and the text rules for versions and relative paths. The tests build an
 * InstallationTree, run a call through issueOf and compare the issue it ended with, where
 * Issue::none stands for a call that returned. The two race tests share whileChanging, which
 * alters the tree on a second thread while the first keeps reading. Results can depend on the
 * user: root passes over permission bits, and giving a file to another owner needs root.
 */
#include "core/installations/AgentVersionMetadata.h"
#include "tests/core/installations/InstallationFixture.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/Unprivileged.h"

#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace metadataReadingTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

using Issue = AgentVersionIssue;
constexpr std::size_t cap = AgentVersionMetadata::maximumFileBytes;

TEST(MetadataReading, AFileOfTheCapIsReadAndOneByteMoreIsRefused)
{
    InstallationTree tree;
    // The two files sit on either side of the limit: cap bytes come back in full, while cap + 1
    // bytes end in invalidMetadata rather than a shortened result.
    const std::string full(cap, 'a');
    tree.file("full.json", full);
    tree.file("over.json", full + "a");

    EXPECT_EQ(AgentVersionMetadata::readMetadata(tree.qpath("full.json")).size(),
              static_cast<qsizetype>(cap));
    EXPECT_EQ(issueOf([&] { AgentVersionMetadata::readMetadata(tree.qpath("over.json")); }),
              Issue::invalidMetadata);
}

TEST(MetadataReading, RefusalsAreClassified)
{
    InstallationTree tree;
    tree.file("real/package.json", "{}");
    tree.link("linked", tree.path("real"));
    tree.link("real/linked.json", tree.path("real/package.json"));
    // Mode 0664 lets the group write and 0646 lets others write; either one is enough for a
    // refusal although the content is the same "{}" that package.json has.
    tree.file("real/group.json", "{}", 0664);
    tree.file("real/other.json", "{}", 0646);
    // The second name raises the link count to two. Metadata files with another hard link are
    // refused, because the file could be changed through a path that was not checked.
    tree.file("real/hard.json", "{}");
    ::link(tree.path("real/hard.json").c_str(), tree.path("real/hard-twin.json").c_str());
    // A regular file that a case below uses as a directory. The system reports that differently
    // from a missing name, yet both have to come out as notFound.
    tree.file("real/plain", "{}");
    // A pipe nobody writes to must be refused, not waited on.
    ASSERT_EQ(::mkfifo(tree.path("real/pipe.json").c_str(), 0644), 0);
    // Changing a file's owner needs root, so the foreign-owner case is set up and checked in root
    // runs and left out of the others.
    const bool root = runningAsRoot();
    if (root) {
        tree.file("real/foreign.json", "{}");
        ASSERT_EQ(::chown(tree.path("real/foreign.json").c_str(), unprivilegedUid, unprivilegedGid), 0);
    }

    // Paths are judged by their spelling as well as by what they reach:
    // "real/../real/package.json" leads to the accepted file and is still refused. An embedded NUL
    // would cut the name short in a system call, and the last case is one slash plus 4095 letters,
    // 4096 characters in total.
    const std::vector<std::pair<QString, Issue>> cases{
        {tree.qpath("real/package.json"), Issue::none},
        {tree.qpath("real/missing.json"), Issue::notFound},
        {tree.qpath("missing/package.json"), Issue::notFound},
        {tree.qpath("real/plain/package.json"), Issue::notFound},
        {tree.qpath("linked/package.json"), Issue::unsafePath},
        {tree.qpath("real/linked.json"), Issue::unsafePath},
        {tree.qpath("real/group.json"), Issue::unsafePath},
        {tree.qpath("real/other.json"), Issue::unsafePath},
        {tree.qpath("real/hard.json"), Issue::unsafePath},
        {tree.qpath("real"), Issue::unsafePath},
        {tree.qpath("real/pipe.json"), Issue::unsafePath},
        {u"relative/package.json"_s, Issue::unsafePath},
        {tree.qpath("real/../real/package.json"), Issue::unsafePath},
        {tree.qpath("real/./package.json"), Issue::unsafePath},
        {u"/"_s, Issue::unsafePath},
        {tree.qpath("real/") + QString(u'\0') + u"x"_s, Issue::unsafePath},
        {u"/"_s + QString(4095, u'a'), Issue::unsafePath},
    };
    // The init-capture gives the lambda its own copy under a plain name, since capturing a
    // structured binding directly is not allowed before C++20.
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(issueOf([file = path] { AgentVersionMetadata::readMetadata(file); }), expected)
            << path.toStdString();
    if (root) {
        EXPECT_EQ(issueOf([&] { AgentVersionMetadata::readMetadata(tree.qpath("real/foreign.json")); }),
                  Issue::unsafePath);
    }
}

TEST(MetadataReading, DirectoriesAreOpenedWithoutFollowingLinks)
{
    InstallationTree tree;
    tree.directory("a/b");
    tree.link("a/link", tree.path("a/b"));
    tree.file("a/file", "");
    // A link is refused as the last component and also on the way to a later one. "a/link/c" names
    // nothing that exists, but the link is met first, so the answer is unsafePath and not
    // notFound.
    const std::vector<std::pair<QString, Issue>> cases{
        {tree.qpath("a/b"), Issue::none},
        {tree.qpath("a/missing"), Issue::notFound},
        {tree.qpath("a/file"), Issue::notFound},
        {tree.qpath("a/link"), Issue::unsafePath},
        {tree.qpath("a/link/c"), Issue::unsafePath},
    };
    // On success openDirectory hands over an open descriptor that the caller must close. When it
    // fails, control leaves the lambda before close is reached.
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(issueOf([directory = path] { ::close(AgentVersionMetadata::openDirectory(directory)); }),
                  expected)
            << path.toStdString();
}

TEST(MetadataReading, ADirectoryWithoutSearchPermissionIsAccessDenied)
{
    InstallationTree tree;
    tree.file("closed/package.json", "{}");
    tree.directory("closed/inner");
    // An unprivileged process can change the mode of its own files alone, so the tree changes
    // hands before the chmod calls below run.
    handToUnprivileged(tree.path(""));
    runUnprivileged([&] {
        // Mode 0600 keeps read and write but drops search permission, so names inside "closed"
        // cannot be reached. Root would get through regardless, which is why this part runs
        // unprivileged.
        ASSERT_EQ(::chmod(tree.path("closed").c_str(), 0600), 0);
        EXPECT_EQ(issueOf([&] { AgentVersionMetadata::readMetadata(tree.qpath("closed/package.json")); }),
                  Issue::accessDenied);
        EXPECT_EQ(issueOf([&] { ::close(AgentVersionMetadata::openDirectory(tree.qpath("closed/inner"))); }),
                  Issue::accessDenied);
        // Search permission has to return before an ordinary user can reach or remove the entries
        // below "closed" again.
        ASSERT_EQ(::chmod(tree.path("closed").c_str(), 0700), 0);
    });
}

// Runs `change` on a thread until `read` has been tried `attempts` times, collecting outcomes.
std::vector<Issue> whileChanging(const std::function<void()>& change, const std::function<void()>& read,
                                 int attempts)
{
    // Written by the calling thread and read by the changer, so it must be atomic to avoid a data
    // race.
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        while (!stop)
            change();
    });
    std::vector<Issue> outcomes;
    for (int attempt = 0; attempt < attempts; ++attempt)
        outcomes.push_back(issueOf(read));
    // The flag is set before the join; in the other order the changer would loop forever and join
    // would never return.
    stop = true;
    // join waits for a change in progress to finish, so the caller may afterwards close a
    // descriptor that `change` uses.
    changer.join();
    return outcomes;
}

TEST(MetadataReading, AFileGrowingPastTheCapIsNeverReadWhole)
{
    InstallationTree tree;
    const std::string path = tree.file("package.json", std::string(cap, 'a'));
    // Writing through one open descriptor changes the same file in place. The path keeps naming
    // that file, unlike in the swap test below.
    const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const auto outcomes = whileChanging(
        [&] {
            // Grow to well past the cap, then back, so reads meet both lengths.
            const std::string more(64 * 1024, 'b');
            // The write starts at offset cap, so it lengthens the file by 64 KiB and leaves the
            // first cap bytes as they were.
            EXPECT_EQ(::pwrite(writer, more.data(), more.size(), static_cast<off_t>(cap)),
                      static_cast<ssize_t>(more.size()));
            EXPECT_EQ(::ftruncate(writer, static_cast<off_t>(cap)), 0);
        },
        [&] {
            // The size check runs when the read returns normally. A longer result would mean the
            // limit was tested against an earlier length and not against the bytes taken in.
            const QByteArray bytes = AgentVersionMetadata::readMetadata(tree.qpath("package.json"));
            EXPECT_EQ(bytes.size(), static_cast<qsizetype>(cap));
        },
        2000);
    ::close(writer);
    // A read may meet the short file, meet the long one, or notice the change and give unsafePath.
    // Other issues, such as notFound, would be wrong because the file never goes away.
    for (const Issue issue : outcomes)
        EXPECT_TRUE(issue == Issue::none || issue == Issue::invalidMetadata || issue == Issue::unsafePath)
            << rawValue(issue);
    // At least one of the 2000 reads has to meet the longer file, or the run has shown nothing
    // about the limit.
    EXPECT_NE(std::count(outcomes.cbegin(), outcomes.cend(), Issue::invalidMetadata), 0);
}

TEST(MetadataReading, AFileMovedOverDuringTheReadIsUnsafe)
{
    InstallationTree tree;
    // Both files have the same length, so size cannot tell them apart. One is all '1' and the
    // other all '2', which makes a mixture of the two visible.
    const std::string first(cap, '1');
    const std::string second(cap, '2');
    const std::string path = tree.file("package.json", first);
    const std::string other = tree.file("other.json", second);
    const auto outcomes = whileChanging(
        [&] {
            // The path always names one whole file: the two swap places atomically.
            ASSERT_EQ(::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0);
        },
        [&] {
            const QByteArray bytes = AgentVersionMetadata::readMetadata(tree.qpath("package.json"));
            EXPECT_TRUE(bytes.toStdString() == first || bytes.toStdString() == second);
        },
        2000);
    // notFound is not accepted here: the exchange leaves no moment at which the path is without a
    // file.
    for (const Issue issue : outcomes)
        EXPECT_TRUE(issue == Issue::none || issue == Issue::unsafePath) << rawValue(issue);
    // Requires that the swap was noticed at least once, so a reader that never compares the path
    // with the file it opened would fail.
    EXPECT_NE(std::count(outcomes.cbegin(), outcomes.cend(), Issue::unsafePath), 0);
}

TEST(MetadataReading, CommandsResolveToTheirExecutable)
{
    InstallationTree tree;
    // The link may be relative, in which case it is resolved from the directory holding it:
    // bin/tool to ../lib/tool gives lib/tool, the path expected back.
    const std::string real = tree.program("lib/tool");
    tree.link("bin/tool", "../lib/tool");
    // Executables may have a second hard link, unlike the metadata files above, so bin/twin still
    // resolves.
    tree.program("lib/twin");
    ::link(tree.path("lib/twin").c_str(), tree.path("lib/twin-2").c_str());
    tree.link("bin/twin", tree.path("lib/twin"));
    tree.file("lib/data", "x", 0644);
    tree.link("bin/data", tree.path("lib/data"));
    tree.link("bin/dangling", tree.path("lib/gone"));
    tree.link("linked-bin", tree.path("bin"));
    tree.file("lib/shared", "x", 0775);
    tree.link("bin/shared", tree.path("lib/shared"));

    EXPECT_EQ(AgentVersionMetadata::resolveCommand(tree.qpath("bin/tool")), qs(real));
    EXPECT_EQ(AgentVersionMetadata::resolveCommand(tree.qpath("bin/twin")), tree.qpath("lib/twin"));
    // The command itself may be a link, but its directory may not: linked-bin/tool is refused
    // although bin/tool works. A target without execute permission is invalidMetadata, while a
    // group-writable one is unsafePath.
    const std::vector<std::pair<QString, Issue>> refused{
        {tree.qpath("bin/data"), Issue::invalidMetadata}, {tree.qpath("bin/dangling"), Issue::notFound},
        {tree.qpath("bin/missing"), Issue::notFound},     {tree.qpath("linked-bin/tool"), Issue::unsafePath},
        {tree.qpath("bin/shared"), Issue::unsafePath},    {u"bin/tool"_s, Issue::unsafePath},
    };
    for (const auto& [path, expected] : refused)
        EXPECT_EQ(issueOf([command = path] { AgentVersionMetadata::resolveCommand(command); }), expected)
            << path.toStdString();
}

TEST(MetadataReading, VersionsAndRelativePathsAreValidated)
{
    // Two to four numeric parts are accepted, with optional suffixes after '-' or '+'. The length
    // limit is 64 characters: "1." with 62 digits passes and with 63 fails. The trailing newline
    // is listed because a pattern ending in '$' can match just before one.
    const std::vector<std::pair<QString, bool>> versions{
        {u"1.2"_s, true},
        {u"1.2.3.4"_s, true},
        {u"1.2.3-beta.1"_s, true},
        {u"1.2.3+build.5"_s, true},
        {u"0.9.0-rc-1+a.b"_s, true},
        {u"1"_s, false},
        {u"1.2.3.4.5"_s, false},
        {u"v1.2.3"_s, false},
        {u"1.2.3-"_s, false},
        {u"1.2 "_s, false},
        {u""_s, false},
        {u"1.2.3\n"_s, false},
        {u"1."_s + QString(63, u'1'), false},
        {u"1."_s + QString(62, u'1'), true},
    };
    for (const auto& [value, accepted] : versions)
        EXPECT_EQ(AgentVersionMetadata::safeVersion(value).has_value(), accepted) << value.toStdString();
    EXPECT_EQ(AgentVersionMetadata::safeVersion(std::nullopt), std::nullopt);

    // One leading "./" is tolerated, but a second one, or a dot component further in, is refused.
    // Tabs and the zero-width space fail too, as they would make a path look different from what
    // it is. The limit is 512 characters.
    const std::vector<std::pair<QString, bool>> paths{
        {u"./bin/cli.js"_s, true},
        {u"bin/cli.js"_s, true},
        {u"cli"_s, true},
        {u""_s, false},
        {u"./"_s, false},
        {u"/bin/cli.js"_s, false},
        {u"../cli.js"_s, false},
        {u"bin/../cli.js"_s, false},
        {u"bin/./cli.js"_s, false},
        {u"././cli.js"_s, false},
        {u"bin//cli.js"_s, false},
        {u"bin/"_s, false},
        {u"bin/\tcli.js"_s, false},
        {u"bin/\u200Bcli.js"_s, false},
        {QString(513, u'a'), false},
        {QString(512, u'a'), true},
    };
    for (const auto& [path, accepted] : paths)
        EXPECT_EQ(AgentVersionMetadata::safeRelative(path), accepted) << path.toStdString();
}

} // namespace

} // namespace metadataReadingTest
