/*
 * Drives a gate through numbered moments and checks when begin hands out a ticket, which means a
 * read is due. Moments are plain numbers passed in, so intervals of minutes pass at once, while
 * the changes to the tree are real and reach the gate through inotify. The helper readIfDue pairs
 * begin with complete, so a true followed by a false shows that the read was recorded and nothing
 * has happened since. Tests that call begin alone stand for reads that failed, or that were
 * overtaken by a change.
 */
#include "core/sessions/gate/DirectoryReadGate.h"

#include "../SessionsTestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace ferrolune::directoryReadGateTest {
namespace {

using test::qs;
namespace fs = std::filesystem;

// inotify queues each event before the changing call returns, so a gate sees a change on
// its very next begin: these tests never wait.
class DirectoryReadGateTest : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directories(m_root.file("agent/projects/app/chats")); }

    std::string agent(const std::string& relative = {}) const
    {
        return m_root.file("agent") + (relative.empty() ? "" : "/" + relative);
    }
    // The second root does not exist until a test makes it, so a gate from here already has to
    // cope with one missing root. The default limit is the largest possible one, so only a test
    // that passes a small number meets it.
    std::unique_ptr<DirectoryReadGate> gate(double fallback = 600,
                                            std::size_t limit = std::numeric_limits<std::size_t>::max()) const
    {
        return std::make_unique<DirectoryReadGate>(QStringList{qs(agent()), qs(m_root.file("other"))},
                                                   fallback, limit);
    }
    // Begins, and completes when a ticket came; true when a read was due.
    static bool readIfDue(DirectoryReadGate& gate, double now, bool force = false)
    {
        const auto ticket = gate.begin(force, now);
        if (ticket)
            gate.complete(*ticket);
        return ticket.has_value();
    }

    // Outlives the gates, which are locals of the test bodies, so the watched tree is still there
    // when they end.
    test::TemporaryDirectory m_root;
};

TEST_F(DirectoryReadGateTest, SkipsUntilSomethingBelowARootChanges)
{
    const auto subject = gate();
    EXPECT_TRUE(readIfDue(*subject, 10));
    EXPECT_FALSE(readIfDue(*subject, 11));
    // Forcing yields a ticket although nothing changed, and completing it leaves the gate as quiet
    // as before at 13.
    EXPECT_TRUE(readIfDue(*subject, 12, true));
    EXPECT_FALSE(readIfDue(*subject, 13));

    test::writeFile(agent("projects/app/chats/one.jsonl"), "{}\n");
    EXPECT_TRUE(readIfDue(*subject, 14));
    EXPECT_FALSE(readIfDue(*subject, 15));

    // A directory made after the watch began is watched too, with what it already holds.
    fs::create_directories(agent("projects/new/chats/deep"));
    EXPECT_TRUE(readIfDue(*subject, 16));
    EXPECT_FALSE(readIfDue(*subject, 17));
    // The file lands two levels below the new directory, so this read is due only if the nested
    // directories were watched too, not just the topmost one.
    test::writeFile(agent("projects/new/chats/deep/two.jsonl"), "{}\n");
    EXPECT_TRUE(readIfDue(*subject, 18));
    EXPECT_FALSE(readIfDue(*subject, 19));

    // So is a directory moved within the tree, at its new place.
    fs::rename(agent("projects/new"), agent("projects/moved"));
    EXPECT_TRUE(readIfDue(*subject, 20));
    EXPECT_FALSE(readIfDue(*subject, 21));
    // An inotify watch belongs to the directory itself rather than to its path, so a gate that
    // keeps paths must bring them in line with the move to go on noticing changes here.
    test::writeFile(agent("projects/moved/chats/deep/three.jsonl"), "{}\n");
    EXPECT_TRUE(readIfDue(*subject, 22));
}

TEST_F(DirectoryReadGateTest, AReadThatFailsOrMeetsAChangeIsMadeAgain)
{
    const auto subject = gate();
    // A read that fails is never completed.
    EXPECT_TRUE(subject->begin(false, 10));
    // The ticket from 10 was dropped, so no read counts as made and the next begin is due again.
    EXPECT_TRUE(subject->begin(false, 11));
    EXPECT_TRUE(readIfDue(*subject, 12));
    EXPECT_FALSE(readIfDue(*subject, 13));
    // A forced begin without complete undoes the quiet state reached at 12: the unforced one at 15
    // is due although no file changed.
    EXPECT_TRUE(subject->begin(true, 14));
    EXPECT_TRUE(subject->begin(false, 15));

    const auto ticket = subject->begin(false, 16);
    ASSERT_TRUE(ticket);
    test::writeFile(agent("projects/app/during.jsonl"), "{}\n");
    // The write fell between begin and complete, so the read may have missed it. Completing the
    // ticket must not mark that change as read, or the begin at 17 would be skipped.
    subject->complete(*ticket);
    EXPECT_TRUE(readIfDue(*subject, 17));
    EXPECT_FALSE(readIfDue(*subject, 18));
}

TEST_F(DirectoryReadGateTest, TheFallbackIntervalMakesAReadDue)
{
    // Each gate reads at 100. With 600 it still skips at 699.9 and is due at exactly 700. Zero, a
    // negative number and NaN all act like an interval of one second: 100.5 is skipped and 101 is
    // due.
    const struct
    {
        double fallback;
        double skippedAt;
        double dueAt;
    } rows[] = {{600, 699.9, 700},
                {0, 100.5, 101},
                {std::numeric_limits<double>::quiet_NaN(), 100.5, 101},
                {-5, 100.9, 101}};
    for (const auto& row : rows) {
        const auto subject = gate(row.fallback);
        EXPECT_TRUE(readIfDue(*subject, 100));
        EXPECT_FALSE(readIfDue(*subject, row.skippedAt)) << row.fallback;
        EXPECT_TRUE(readIfDue(*subject, row.dueAt)) << row.fallback;
    }
}

TEST_F(DirectoryReadGateTest, ReadsEveryTimeWhileItCannotWatch)
{
    struct Row
    {
        const char* what;
        std::function<void(const std::string& root)> arrange;
        // The tree has four directories (agent, projects, app, chats), so a limit of 3 is one
        // short, while 1000 leaves the arranged state as the sole reason not to watch.
        std::size_t limit;
    };
    const Row rows[] = {
        {"no root exists", [](const std::string& root) { fs::remove_all(root); }, 1000},
        {"a root is a file",
         [](const std::string& root) {
             fs::remove_all(root);
             test::writeFile(root, "");
         },
         1000},
        {"a root is a link",
         [](const std::string& root) {
             fs::rename(root, root + "-real");
             fs::create_directory_symlink(root + "-real", root);
         },
         1000},
        {"more directories than it may watch", [](const auto&) {}, 3},
    };
    for (const Row& row : rows) {
        // An earlier row may have left a file or a link in place of the root. Removing a link
        // leaves its target alone, so the renamed directory needs its own removal.
        fs::remove_all(agent());
        fs::remove_all(agent() + "-real");
        fs::create_directories(agent("projects/app/chats"));
        row.arrange(agent());
        const auto subject = gate(600, row.limit);
        // All three moments lie well within the 600 second fallback, so a read that is due here
        // comes from the lack of a watch, not from the interval.
        for (double now : {10.0, 11.0, 12.0})
            EXPECT_TRUE(readIfDue(*subject, now)) << row.what;
    }
}

TEST_F(DirectoryReadGateTest, TriesAgainToWatchOncePerFallbackInterval)
{
    const auto subject = gate(600, 3);
    EXPECT_TRUE(readIfDue(*subject, 10));
    fs::remove_all(agent("projects/app"));
    // Removing app leaves two directories, which fit the limit of 3. The failed try was at 10, so
    // the next one comes at 10 + 600 = 610, and until then each begin is due.
    EXPECT_TRUE(readIfDue(*subject, 11));
    EXPECT_TRUE(readIfDue(*subject, 12)) << "the tree fits, but the next try is not due yet";
    EXPECT_TRUE(readIfDue(*subject, 610));
    EXPECT_FALSE(readIfDue(*subject, 611));
}

TEST_F(DirectoryReadGateTest, FollowsRootsThatAppearGoOrAreReplaced)
{
    fs::remove_all(agent());
    const auto subject = gate();
    EXPECT_TRUE(readIfDue(*subject, 10));
    EXPECT_TRUE(readIfDue(*subject, 11));

    fs::create_directories(agent("projects"));
    // A root that appears is picked up at the very next begin, unlike a tree over the limit, which
    // waits for the fallback interval.
    EXPECT_TRUE(readIfDue(*subject, 12));
    EXPECT_FALSE(readIfDue(*subject, 13));

    // Replaced by another directory: the watch moves to the new one.
    fs::rename(agent(), m_root.file("old"));
    fs::create_directories(agent("projects"));
    EXPECT_TRUE(readIfDue(*subject, 14));
    EXPECT_FALSE(readIfDue(*subject, 15));
    test::writeFile(agent("projects/new.jsonl"), "{}\n");
    EXPECT_TRUE(readIfDue(*subject, 16));
    // The old directory lives on under another name, and a watch left on it would still report
    // this write and make a needless read due.
    test::writeFile(m_root.file("old/projects/stale.jsonl"), "{}\n");
    EXPECT_FALSE(readIfDue(*subject, 17));

    fs::remove_all(agent());
    EXPECT_TRUE(readIfDue(*subject, 18));
    EXPECT_TRUE(readIfDue(*subject, 19));

    // A second root counts as well.
    fs::create_directories(m_root.file("other"));
    // One existing root is enough for the gate to skip reads, even while the first is still gone.
    EXPECT_TRUE(readIfDue(*subject, 20));
    EXPECT_FALSE(readIfDue(*subject, 21));
    test::writeFile(m_root.file("other/x"), "");
    EXPECT_TRUE(readIfDue(*subject, 22));
}

// The kernel's queue holds this many events per inotify instance; nothing when it cannot tell.
std::optional<long> queuedEventLimit()
{
    std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
    long events = 0;
    if (limit >> events)
        return events;
    return std::nullopt;
}

TEST_F(DirectoryReadGateTest, LostEventsMakeEveryGateReadAndWatchAfresh)
{
    const auto limit = queuedEventLimit();
    if (!limit || *limit > 1'000'000)
        GTEST_SKIP() << "the inotify queue is too large to fill here";
    test::TemporaryDirectory elsewhere;
    fs::create_directories(elsewhere.file("tree/deep"));
    const auto subject = gate();
    // Its tree stays untouched until after moment 13, so the read due at 12 can come only from the
    // overflow. The kernel's overflow event names no watch, so no gate sharing that queue can rule
    // itself out.
    DirectoryReadGate unrelated(QStringList{qs(elsewhere.file("tree"))}, 600);
    EXPECT_TRUE(readIfDue(*subject, 10));
    EXPECT_TRUE(readIfDue(unrelated, 10));
    EXPECT_FALSE(readIfDue(unrelated, 11));

    // No gate drains meanwhile: the queue fills, the kernel drops what follows and says so.
    // Alternating names keep the kernel from folding the events into one.
    const std::string names[] = {agent("projects/app/chats/a"), agent("projects/app/chats/b")};
    for (const std::string& name : names)
        test::writeFile(name, "");
    // Runs once more than the queue can hold, with a limit of 100 that is 101 calls. Null times
    // set the file to the current time, which raises an event without writing content.
    for (long event = 0; event <= *limit; ++event)
        ASSERT_EQ(::utimensat(AT_FDCWD, names[event % 2].c_str(), nullptr, 0), 0);
    // Made once the queue is full: only a fresh walk of the tree finds it.
    fs::create_directories(agent("projects/late/deep"));

    EXPECT_TRUE(readIfDue(*subject, 12));
    EXPECT_TRUE(readIfDue(unrelated, 12)) << "the lost events could have been its own";
    EXPECT_FALSE(readIfDue(*subject, 13));
    EXPECT_FALSE(readIfDue(unrelated, 13));
    // Proves that the walk after the overflow placed watches on the late directories, beyond
    // merely making one read due.
    test::writeFile(agent("projects/late/deep/one.jsonl"), "{}\n");
    EXPECT_TRUE(readIfDue(*subject, 14));
    test::writeFile(elsewhere.file("tree/deep/two.jsonl"), "{}\n");
    EXPECT_TRUE(readIfDue(unrelated, 15));
}

TEST_F(DirectoryReadGateTest, GatesOverTheSameTreeDoNotDisturbEachOther)
{
    const auto first = gate();
    auto second = gate();
    EXPECT_TRUE(readIfDue(*first, 10));
    EXPECT_TRUE(readIfDue(*second, 10));
    // One inotify instance gives the same directory the same watch descriptor however often it is
    // added, so the end of one gate must leave the watch in place while another still needs it.
    second.reset();
    EXPECT_FALSE(readIfDue(*first, 11));
    test::writeFile(agent("projects/app/chats/one.jsonl"), "{}\n");
    EXPECT_TRUE(readIfDue(*first, 12)) << "the other gate's end removed a shared watch";
}

} // namespace
} // namespace ferrolune::directoryReadGateTest
