/*
 * Tests the hook directory against real files: opening a root, making children, reading, atomic
 * writes, listing, sweeping and locking. The fixture builds each layout with plain system calls,
 * so modes, links and owners do not depend on the code under test. Refusals arrive as exceptions,
 * which `failureOf` turns into a name such as `unsafePath`, or an empty string when nothing was
 * thrown. Only root can give an entry to another user, so cases about foreign owners are skipped
 * or expect something else under an ordinary account.
 */
#include "hooksupport/AgentHookDirectory.h"

#include "testsupport/AccessList.h"
#include "testsupport/HookFailure.h"
#include "testsupport/LockHolder.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune::agentHookDirectoryTest {
namespace {

using test::failureOf;

class AgentHookDirectoryTest : public ::testing::Test
{
protected:
    std::string path(const std::string& relative) const { return m_temporary.file(relative); }

    // Makes every missing directory of `relative` with mode 0700, then gives the last one `mode`.
    std::string directory(const std::string& relative, mode_t mode = 0700) const
    {
        std::string current = m_temporary.path();
        std::size_t start = 0;
        while (start < relative.size()) {
            // After the last slash `find` returns npos, which `min` turns into the length. For
            // `real/middle/leaf` the ends are 4, 11 and 16; `start` is then 17 and the loop stops.
            const std::size_t end = std::min(relative.find('/', start), relative.size());
            current += "/" + relative.substr(start, end - start);
            ::mkdir(current.c_str(), 0700);
            start = end + 1;
        }
        // `mkdir` has its mode cut by the umask and leaves an existing directory as it was, so
        // only this `chmod` gives exactly the mode asked for, such as 01777. It touches the last
        // component alone, which lets a test add a leaf without changing the mode of its parent.
        EXPECT_EQ(::chmod(current.c_str(), mode), 0);
        return current;
    }

    std::string file(const std::string& relative, const std::string& content, mode_t mode = 0600) const
    {
        test::writeFile(path(relative), content);
        EXPECT_EQ(::chmod(path(relative).c_str(), mode), 0);
        return path(relative);
    }

    // `lstat` judges a symbolic link itself and not its target. The mask keeps the sticky bit, so
    // a result can be compared with a mode such as 01777.
    static mode_t modeOf(const std::string& entry)
    {
        struct stat status
        {};
        EXPECT_EQ(::lstat(entry.c_str(), &status), 0) << entry;
        return status.st_mode & 07777;
    }

    // True for a dangling symbolic link too, since the link is not followed.
    static bool exists(const std::string& entry)
    {
        struct stat status
        {};
        return ::lstat(entry.c_str(), &status) == 0;
    }

private:
    test::TemporaryDirectory m_temporary;
};

TEST_F(AgentHookDirectoryTest, RefusesRootsThatCannotBeSafeBeforeOpeningAnything)
{
    for (const std::string& root : std::vector<std::string>{"", "relative/dir", "/", "//", path("a/../a")}) {
        SCOPED_TRACE(root);
        EXPECT_EQ(failureOf([&] { AgentHookDirectory(root, true); }), "unsafePath");
    }
    // Creation was allowed by the `true` above, so the absence of `a` shows that `a/../a` was
    // refused before anything was made.
    EXPECT_FALSE(exists(path("a")));
}

TEST_F(AgentHookDirectoryTest, RefusesASymbolicLinkAtAnyComponent)
{
    directory("real/middle/leaf");
    struct Case
    {
        const char* link;
        const char* target;
        const char* root;
    };
    // All three roots lead to the same leaf, which opens without complaint at the end, so the link
    // alone causes the refusal, whether it comes first, in the middle or last. The targets are
    // relative and resolve from the directory that holds the link.
    for (const Case& c : {Case{"alias", "real", "alias/middle/leaf"},
                          Case{"real/middleLink", "middle", "real/middleLink/leaf"},
                          Case{"real/middle/leafLink", "leaf", "real/middle/leafLink"}}) {
        SCOPED_TRACE(c.root);
        ASSERT_EQ(::symlink(c.target, path(c.link).c_str()), 0);
        EXPECT_EQ(failureOf([&] { AgentHookDirectory(path(c.root), true); }), "unsafePath");
    }
    EXPECT_EQ(failureOf([&] { AgentHookDirectory(path("real/middle/leaf"), false); }), "");
}

TEST_F(AgentHookDirectoryTest, AncestorsMustBeOursOrRootsAndNotWritableByOthers)
{
    struct Case
    {
        mode_t mode;
        bool foreignOwner;
        const char* expected;
    };
    // Shared but sticky is fine only for root's directories, such as /tmp.
    const char* sticky = test::runningAsRoot() ? "" : "unsafePath";
    for (const Case& c :
         {Case{0755, false, ""}, Case{0775, false, "unsafePath"}, Case{0757, false, "unsafePath"},
          Case{01777, false, sticky}, Case{01775, false, sticky}, Case{0755, true, "unsafePath"},
          Case{01777, true, "unsafePath"}}) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.foreignOwner ? " foreign" : ""));
        const std::string middle = directory("middle", c.mode);
        directory("middle/leaf");
        if (c.foreignOwner && !test::runningAsRoot())
            continue; // Only root can give a directory away.
        // A group of -1 tells `chown` to leave the group alone, so only the owner changes here.
        ASSERT_EQ(
            ::chown(middle.c_str(), c.foreignOwner ? test::foreignUid() : ::getuid(), static_cast<gid_t>(-1)),
            0);
        EXPECT_EQ(failureOf([&] { AgentHookDirectory(path("middle/leaf"), false); }), c.expected);
    }
}

TEST_F(AgentHookDirectoryTest, TheFinalDirectoryMustBePrivateAndOurs)
{
    struct Case
    {
        mode_t mode;
        bool foreignOwner;
        const char* expected;
    };
    // The rule is stricter than for ancestors, which pass with 0755: here even 0701, mere search
    // permission for others, is refused. The sticky bit does not excuse 01777 either, not even for
    // root.
    for (const Case& c :
         {Case{0700, false, ""}, Case{0750, false, "unsafePath"}, Case{0701, false, "unsafePath"},
          Case{01777, false, "unsafePath"}, Case{0700, true, "unsafePath"}}) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.foreignOwner ? " foreign" : ""));
        const std::string leaf = directory("leaf", c.mode);
        if (c.foreignOwner && !test::runningAsRoot())
            continue;
        ASSERT_EQ(
            ::chown(leaf.c_str(), c.foreignOwner ? test::foreignUid() : ::getuid(), static_cast<gid_t>(-1)),
            0);
        EXPECT_EQ(failureOf([&] { AgentHookDirectory(leaf, true); }), c.expected);
        EXPECT_EQ(modeOf(leaf), c.mode) << "an existing directory is never changed";
    }
}

TEST_F(AgentHookDirectoryTest, CreatesOnlyTheLastComponentWithAPrivateMode)
{
    const AgentHookDirectory created(path("fresh"), true);
    EXPECT_EQ(modeOf(path("fresh")), 0700u);

    // Only the last component may be created. With `missing` absent the call fails, and it must
    // not leave a half-made path behind.
    EXPECT_EQ(failureOf([&] { AgentHookDirectory(path("missing/leaf"), true); }), "unsafePath");
    EXPECT_FALSE(exists(path("missing")));
    EXPECT_EQ(failureOf([&] { AgentHookDirectory(path("absent"), false); }), "unsafePath");
    EXPECT_FALSE(exists(path("absent")));

    const AgentHookDirectory child = created.child("inner", true);
    EXPECT_EQ(modeOf(path("fresh/inner")), 0700u);
    // The explicit length 3 keeps the NUL inside the name. Without it the string would end at the
    // NUL and be plain `a`, an ordinary name.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf([&] { created.child(name, true); }), "unsafePath");
    }
    EXPECT_EQ(failureOf([&] { created.child("none", false); }), "unsafePath");
}

TEST_F(AgentHookDirectoryTest, RefusesEntriesCarryingAnAccessList)
{
    struct Case
    {
        const char* entry;
        bool defaultList;
        const char* root;
        const char* file;
    };
    // An access list can let in accounts beyond those the mode bits show, so it is refused on the
    // final directory, on an ancestor and on a file that is read. The file case needs the `read`,
    // which is why `failureOf` wraps both steps.
    for (const Case& c :
         {Case{"final", false, "final", nullptr}, Case{"final", true, "final", nullptr},
          Case{"middle", false, "middle/leaf", nullptr}, Case{"plain/record", false, "plain", "record"}}) {
        SCOPED_TRACE(c.entry);
        directory(c.root);
        if (c.file)
            file(std::string(c.root) + "/" + c.file, "{}");
        if (!test::grantByAccessList(path(c.entry), c.defaultList))
            GTEST_SKIP() << "the file system of " << path("") << " does not support access-control lists";
        EXPECT_EQ(failureOf([&] {
                      const AgentHookDirectory opened(path(c.root), false);
                      if (c.file)
                          opened.read(c.file, 100);
                  }),
                  "unsafePath");
    }
}

TEST_F(AgentHookDirectoryTest, ReadsOnlyPrivateSingleLinkedFilesWithinTheCap)
{
    const AgentHookDirectory opened(directory("root"), false);
    file("root/exact", std::string(8, 'x'));
    file("root/over", std::string(9, 'x'));
    file("root/shared", "x", 0640);
    file("root/linked", "x");
    // The second name raises the link count to 2, so `linked` is refused although its own mode is
    // a private 0600.
    ASSERT_EQ(::link(path("root/linked").c_str(), path("root/second").c_str()), 0);
    ASSERT_EQ(::symlink("exact", path("root/alias").c_str()), 0);
    // A plain blocking open of a FIFO for reading waits until a writer comes, and none ever does
    // here, so a reader that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(path("root/fifo").c_str(), 0600), 0);
    ::mkdir(path("root/sub").c_str(), 0700);
    file("root/foreign", "x");
    if (test::runningAsRoot()) {
        ASSERT_EQ(::chown(path("root/foreign").c_str(), test::foreignUid(), static_cast<gid_t>(-1)), 0);
    }

    EXPECT_EQ(opened.read("exact", 8), std::string(8, 'x'));
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // The cap is inclusive: with 8 allowed, the 8 bytes of `exact` were returned and the 9 of
    // `over` are refused. That is `invalidState`, a matter of content, while a wrong kind of
    // entry, mode, owner or link count gives `unsafePath`. Without root `foreign` is still our own
    // file, so it reads normally.
    for (const Case& c :
         {Case{"missing", "unsafePath"}, Case{"over", "invalidState"}, Case{"shared", "unsafePath"},
          Case{"linked", "unsafePath"}, Case{"alias", "unsafePath"}, Case{"fifo", "unsafePath"},
          Case{"sub", "unsafePath"}, Case{"..", "unsafePath"},
          Case{"foreign", test::runningAsRoot() ? "unsafePath" : ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { opened.read(c.name, 8); }), c.expected);
    }
}

TEST_F(AgentHookDirectoryTest, AtomicWriteReplacesWholeFilesAndRefusesUnsafeNames)
{
    const AgentHookDirectory opened(directory("root"), false);
    for (const std::string& name :
         std::vector<std::string>{"", ".", "..", "a/b", "/etc", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf([&] { opened.atomicWrite("x", name); }), "unsafePath");
    }
    // The listing includes temporaries, so an empty one shows that the refused writes left nothing
    // at all.
    EXPECT_TRUE(opened.names(10).empty());

    // The old mode 0644 must not carry over to the new content: the file ends up as 0600.
    file("root/target", "old content", 0644);
    opened.atomicWrite("new", "target");
    EXPECT_EQ(opened.read("target", 100), "new");
    EXPECT_EQ(modeOf(path("root/target")), 0600u);
    EXPECT_EQ(opened.names(10), std::vector<std::string>{"target"}) << "no temporary is left behind";

    // A failed rename (onto a directory) leaves the target and no temporary behind.
    ::mkdir(path("root/busy").c_str(), 0700);
    ::close(::open(path("root/busy/inside").c_str(), O_CREAT | O_WRONLY, 0600));
    EXPECT_EQ(failureOf([&] { opened.atomicWrite("x", "busy"); }), "io");
    // The two entries are `target` and `busy`; a temporary left by the failed write would be a
    // third.
    EXPECT_EQ(opened.names(10).size(), 2u);
}

TEST_F(AgentHookDirectoryTest, ListingCountsRecordsButNotTemporaries)
{
    const AgentHookDirectory opened(directory("root"), false);
    for (const char* name : {"a.json", "b.json", ".write-1", ".write-2", ".write-3"})
        file(std::string("root/") + name, "x");
    // The limit of 2 applies to records alone: two of them and three temporaries pass, and all
    // five names are returned so that a sweep can find the temporaries. The third record is what
    // makes the same call fail.
    EXPECT_EQ(opened.names(2).size(), 5u);
    file("root/c.json", "x");
    EXPECT_EQ(failureOf([&] { opened.names(2); }), "full");
}

TEST_F(AgentHookDirectoryTest, SweepsOnlyOurStaleTemporaries)
{
    const AgentHookDirectory opened(directory("root"), false);
    // A fixed time, passed to the sweep as well, makes the ages exact however long the test takes.
    const double now = 2000000000.0;
    const auto aged = [&](const std::string& name, double age) {
        const timespec times[2] = {{static_cast<time_t>(now - age), 0}, {static_cast<time_t>(now - age), 0}};
        // AT_SYMLINK_NOFOLLOW ages the link itself. Otherwise `.write-link` would stay fresh and
        // `record.json` would be aged in its place, and the link's survival would prove nothing.
        ASSERT_EQ(::utimensat(AT_FDCWD, path("root/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    file("root/.write-exact", "x");
    aged(".write-exact", 60);
    file("root/.write-older", "x");
    aged(".write-older", 61);
    file("root/record.json", "x");
    aged("record.json", 600);
    ASSERT_EQ(::symlink("record.json", path("root/.write-link").c_str()), 0);
    aged(".write-link", 600);
    file("root/.write-foreign", "x");
    aged(".write-foreign", 600);
    const bool foreign = test::runningAsRoot();
    if (foreign) {
        ASSERT_EQ(::chown(path("root/.write-foreign").c_str(), test::foreignUid(), static_cast<gid_t>(-1)),
                  0);
    }

    // The age limit is strict: at 60 s a temporary stays, at 61 s it goes. The other old entries
    // stay for reasons of their own: a name without the `.write-` prefix, being a symbolic link,
    // or a foreign owner.
    opened.removeStaleTemporaries(opened.names(10), 60, instantFromUnix(now));

    EXPECT_TRUE(exists(path("root/.write-exact")));
    EXPECT_FALSE(exists(path("root/.write-older")));
    EXPECT_TRUE(exists(path("root/record.json")));
    EXPECT_TRUE(exists(path("root/.write-link")));
    // As root the file was given away and has to survive. Under an ordinary account it is still
    // ours and 600 s old, so it is swept.
    EXPECT_EQ(exists(path("root/.write-foreign")), foreign);
}

TEST_F(AgentHookDirectoryTest, LocksAreExclusiveAcrossOpenFilesAndReleasedWithTheObject)
{
    const AgentHookDirectory opened(directory("root"), false);
    const auto heldElsewhere = [&] {
        // An `flock` lock belongs to the open file description, so a second `open` conflicts with
        // the first even inside one process. Closing it also gives up the lock if this probe
        // obtained it.
        const int other = ::open(path("root/queue.lock").c_str(), O_RDWR | O_CLOEXEC);
        const bool held = ::flock(other, LOCK_EX | LOCK_NB) != 0;
        ::close(other);
        return held;
    };
    {
        const AgentHookFileLock lock = opened.lock("queue.lock", true);
        EXPECT_EQ(modeOf(path("root/queue.lock")), 0600u);
        EXPECT_TRUE(heldElsewhere());
        EXPECT_EQ(failureOf([&] { opened.lock("queue.lock", 0.05); }), "busy");
    }
    EXPECT_FALSE(heldElsewhere());
}

TEST_F(AgentHookDirectoryTest, ALockHeldByAnotherProcessIsBusy)
{
    const AgentHookDirectory opened(directory("root"), false);
    const test::LockHolder holder(path("root/queue.lock"));
    EXPECT_EQ(failureOf([&] { opened.lock("queue.lock", true); }), "busy");
    // Waits that are zero, negative or not a number must end in `busy` just like a real one. NaN
    // compares false with every time, so a loop that stops only at `now >= deadline` would never
    // end while the holder lives.
    for (const double wait : {0.0, -1.0, std::nan(""), 0.2}) {
        SCOPED_TRACE(wait);
        EXPECT_EQ(failureOf([&] { opened.lock("queue.lock", wait); }), "busy");
    }
}

TEST_F(AgentHookDirectoryTest, LockFilesMustBePrivate)
{
    const AgentHookDirectory opened(directory("root"), false);
    file("root/target.lock", "");
    ASSERT_EQ(::symlink("target.lock", path("root/link.lock").c_str()), 0);
    file("root/linked.lock", "");
    ASSERT_EQ(::link(path("root/linked.lock").c_str(), path("root/second.lock").c_str()), 0);
    // Read permission is enough to open a file and `flock` it, so other accounts could hold a lock
    // file with mode 0644 and keep us out.
    file("root/readable.lock", "", 0644);
    for (const char* name : {"link.lock", "linked.lock", "readable.lock"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf([&] { opened.lock(name, true); }), "unsafePath");
    }
}

TEST_F(AgentHookDirectoryTest, WorksForAnOrdinaryAccount)
{
    const std::string parent = directory("home", 0755);
    // The tree has to change hands before the run: `home` has mode 0755, so only its owner can
    // create `official-hooks` in it.
    test::handToUnprivileged(path(""));
    test::runUnprivileged([&] {
        const AgentHookDirectory root(parent + "/official-hooks", true);
        const AgentHookDirectory events = root.child("events", true);
        events.atomicWrite("record", "a.json");
        EXPECT_EQ(events.read("a.json", 10), "record");
        // A wait of 0.0 still takes a lock that is free; it only means not waiting for one that is
        // held.
        const AgentHookFileLock lock = events.lock("queue.lock", 0.0);
        EXPECT_EQ(modeOf(parent + "/official-hooks/events"), 0700u);
    });
}

} // namespace
} // namespace ferrolune::agentHookDirectoryTest
