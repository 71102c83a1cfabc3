/*
 * Checks when WorkBuddySnapshotGate serves its cached snapshot and when it calls the reader again.
 * The fixture hands the gate a counting wrapper around the real reader, so m_reads tells whether a
 * call went past the cache. The tests cover changed files, another launch, a forced refresh, a
 * failed read, a missing database and a linked path. Counts add up within a test, so the order of
 * its calls matters.
 */
#include "core/sessions/workbuddy/WorkBuddySnapshotGate.h"

#include "WorkBuddyTestSupport.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"
#include "core/sessions/workbuddy/WorkBuddyReadOnlyClient.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ferrolune::workBuddySnapshotGateTest {
using namespace Qt::StringLiterals;

namespace {

using Case = WorkBuddyReadError::Case;
using test::milliseconds;
using test::qs;
using test::workBuddyRow;

const Instant now = instantFromUnix(1'780'000'000);

class WorkBuddySnapshotGateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_root.file("home/.workbuddy"));
        test::execute(database(), test::workBuddySchema() + workBuddyRow("'a'", milliseconds(now - 60)));
    }

    std::string database() const { return m_root.file("home/.workbuddy/workbuddy.db"); }

    // The real reader, counted; `failNext` makes the next call fail.
    WorkBuddySnapshotGate::Reader reader()
    {
        // The count rises before the possible throw, so a failed read is counted too. The exchange
        // resets the flag, which limits the failure to one call. The lambda uses the fixture's
        // members and must not outlive it.
        return [this](const QString& path, std::optional<Instant> launchedAt, Instant at) {
            ++m_reads;
            if (std::exchange(m_failNext, false))
                throw WorkBuddyReadError(Case::invalidDatabase);
            return WorkBuddyReadOnlyClient::readSnapshot(path, launchedAt, at, qs(m_root.file("cache")));
        };
    }
    WorkBuddyReadSnapshot read(std::optional<Instant> launch, Instant at = now)
    {
        return m_gate.read(qs(database()), launch, at, reader());
    }
    QList<AgentSession> readDirectory(bool force)
    {
        return m_gate.readDirectory(qs(database()), now, force, reader());
    }

    test::TemporaryDirectory m_root;
    WorkBuddySnapshotGate m_gate;
    int m_reads = 0;
    bool m_failNext = false;
};

TEST_F(WorkBuddySnapshotGateTest, ReadsAgainOnlyWhenTheFilesOrTheLaunchChange)
{
    // The open writer keeps the log in place, so the signature has 14 entries here, against 8 once
    // the log is gone.
    test::LiveDatabaseWriter writer(database(), workBuddyRow("'b'", milliseconds(now - 30)));
    ASSERT_TRUE(writer.ready());
    ASSERT_EQ(WorkBuddySnapshotGate::signature(qs(database()))->size(), 14u);

    EXPECT_EQ(read(now - 100).sessions.size(), 2);
    // Five seconds later the files and launch are unchanged, so the count stays at 1 while the
    // returned activities carry the new time.
    const auto again = read(now - 100, now + 5);
    EXPECT_EQ(m_reads, 1);
    // Served from the cache, yet observed now.
    ASSERT_EQ(again.activities.size(), 2);
    for (const auto& activity : again.activities)
        EXPECT_EQ(activity.observedAt, now + 5);

    // This row changes the files through the log, which has to be enough to make the cached
    // snapshot stale.
    ASSERT_TRUE(writer.run(workBuddyRow("'c'", milliseconds(now - 10))));
    EXPECT_EQ(read(now - 100).sessions.size(), 3);
    EXPECT_EQ(m_reads, 2);

    // WorkBuddy restarted: same files, another launch.
    read(now - 50);
    EXPECT_EQ(m_reads, 3);
    // The directory view does not care about the launch; a forced refresh always reads.
    EXPECT_EQ(readDirectory(false).size(), 3);
    EXPECT_EQ(m_reads, 3);
    readDirectory(true);
    EXPECT_EQ(m_reads, 4);

    // A checkpoint removes the log.
    ASSERT_TRUE(writer.close());
    ASSERT_FALSE(std::filesystem::exists(database() + "-wal"));
    EXPECT_EQ(WorkBuddySnapshotGate::signature(qs(database()))->size(), 8u);
    EXPECT_EQ(readDirectory(false).size(), 3);
    EXPECT_EQ(m_reads, 5);
    readDirectory(false);
    EXPECT_EQ(m_reads, 5);
}

TEST_F(WorkBuddySnapshotGateTest, AFailureClearsTheCache)
{
    read(std::nullopt);
    m_failNext = true;
    // The refresh must be forced: with unchanged files the gate would answer from its cache and
    // never reach the failing reader.
    EXPECT_THROW(readDirectory(true), WorkBuddyReadError);
    EXPECT_EQ(m_reads, 2);
    // Nothing changed on disk, yet the failed read left nothing to serve.
    read(std::nullopt);
    EXPECT_EQ(m_reads, 3);
    read(std::nullopt);
    EXPECT_EQ(m_reads, 3);
}

TEST_F(WorkBuddySnapshotGateTest, WithoutASignatureNothingIsCached)
{
    std::filesystem::remove(database());
    EXPECT_FALSE(WorkBuddySnapshotGate::signature(qs(database())));
    // The real reader would throw for a missing file. This one succeeds with an empty snapshot, so
    // three calls giving three reads show that even a successful result is not kept without a
    // signature.
    const WorkBuddySnapshotGate::Reader empty = [this](const QString&, std::optional<Instant>, Instant) {
        ++m_reads;
        return WorkBuddyReadSnapshot{};
    };
    m_gate.read(qs(database()), std::nullopt, now, empty);
    m_gate.read(qs(database()), std::nullopt, now, empty);
    m_gate.readDirectory(qs(database()), now, false, empty);
    EXPECT_EQ(m_reads, 3);
}

TEST_F(WorkBuddySnapshotGateTest, ALinkedPathIsRefusedAndForgotten)
{
    // Fills the cache through the direct path first, so there is something for the refused call to
    // drop.
    readDirectory(false);
    std::filesystem::create_directory_symlink(m_root.file("home/.workbuddy"), m_root.file("linked"));
    const QString linked = qs(m_root.file("linked/workbuddy.db"));
    try {
        m_gate.readDirectory(linked, now, false, reader());
        ADD_FAILURE() << "a linked path was read";
    } catch (const WorkBuddyReadError& error) {
        EXPECT_EQ(error.reason(), Case::unavailable);
    }
    readDirectory(false);
    // One read came before the refusal and one after it. The linked call did not reach the reader,
    // yet it emptied the cache, or the last call would have been served from it.
    EXPECT_EQ(m_reads, 2);
}

} // namespace
} // namespace ferrolune::workBuddySnapshotGateTest
