/*
 * Runs the built ferrolune-hook for the `statusline` event and checks what it prints, which drops
 * it counts and which processes survive it. Each case saves a shell command under the hook root,
 * runs the tool through the fixture and compares the printed text and the counters. The saved
 * command and the connection are state on disk, so they have to be written before the run that
 * reads them. Cases that expect or measure a deadline go through `relayOnce`, because `relay`
 * undoes and repeats a run that ended in one.
 */
#include "RelayFixture.h"
#include "testsupport/Processes.h"

#include <csignal>

namespace ferrolune::test::relayStatusLineTest {
namespace {

// The connection is off unless a case says otherwise: the status line runs all the same, and
// its outcome is then the only thing counted (a worker slowed down by a sanitizer cannot blur it).
class RelayStatusLineTest : public RelayTest
{
protected:
    RelayStatusLineTest() { m_root.writeConnection("claude", false, firstGeneration); }
};

TEST_F(RelayStatusLineTest, PrintsTheUsersStatusLineOnlyWhenItSucceedsInTime)
{
    // Prints exactly 65536 bytes with no newline, which is still shown whole. The later case that
    // appends `echo y` makes it 65538 bytes, and then nothing is printed, not even the part that
    // fits, and one `full` is counted.
    const std::string exact = "head -c 65536 /dev/zero | tr '\\0' x";
    struct Case
    {
        std::string command;
        bool connected;
        std::string output;
        nlohmann::json drops;
    };
    for (const Case& c :
         {Case{"cat >/dev/null; echo 'model 42%'", true, "model 42%\n", nlohmann::json::object()},
          Case{"echo still shown", false, "still shown\n", nlohmann::json::object()},
          Case{exact, false, std::string(65536, 'x'), nlohmann::json::object()},
          Case{"echo partial; exit 1", false, "", nlohmann::json::object()},
          Case{exact + "; echo y", false, "", {{"full", 1}}},
          Case{"sleep 3; echo late", false, "", {{"deadline", 1}}}}) {
        SCOPED_TRACE(c.command);
        m_root.writeConnection("claude", c.connected, firstGeneration);
        m_root.writeStatusLine(c.command);
        ::unlink(m_root.file("metrics/drops.json").c_str());
        const RelayRun run = c.drops.contains("deadline")
                                 ? relayOnce("claude", "statusline", statusLineInput())
                                 : relay("claude", "statusline", statusLineInput());
        EXPECT_TRUE(exitedCleanly(run));
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(drops(), c.drops);
    }
    // Records pile up over the cases, as only drops.json is removed between them, and just the
    // first case is connected.
    EXPECT_EQ(records().size(), 1u) << "the connected run relayed its quota sample";
}

TEST_F(RelayStatusLineTest, NothingIsPrintedWithoutASavedStatusLine)
{
    // The null pointer has to come first: it leaves the record unwritten, and once the second turn
    // has saved a JSON `null` the record stays on disk.
    for (const char* statusLine : {static_cast<const char*>(nullptr), "null"}) {
        if (statusLine)
            m_root.writeStatusLineRecord(statusLine);
        const RelayRun run = relay("claude", "statusline", statusLineInput());
        EXPECT_TRUE(exitedCleanly(run));
        EXPECT_EQ(run.output, "");
    }
    EXPECT_EQ(drops(), nlohmann::json::object());
}

TEST_F(RelayStatusLineTest, ATimedOutStatusLineIsKilledWithItsBackgroundProcesses)
{
    const std::string pidFile = m_temporary.file("background");
    // `$!` is the process ID of the background sleep. Its 30 s outlast the run, so it can only be
    // gone at the check because it was killed, while the 5 s sleep keeps the shell itself past the
    // deadline.
    m_root.writeStatusLine("sleep 30 & echo $! > " + pidFile + "; sleep 5");
    const RelayRun run = relayOnce("claude", "statusline", statusLineInput());
    EXPECT_TRUE(exitedCleanly(run));
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(drops(), (nlohmann::json{{"deadline", 1}}));
    const pid_t background = std::stoi(readFile(pidFile));
    EXPECT_TRUE(processGone(background));
}

// Many ordinary runs, split into four batches of the same runs (the parameter numbers the batch).
class RelayStatusLineRunsTest : public RelayStatusLineTest, public ::testing::WithParamInterface<int>
{};

TEST_P(RelayStatusLineRunsTest, NormalRunsNeverEndAtADeadline)
{
    constexpr int runs = sanitizedBuild ? 25 : 250;
    m_root.writeStatusLine("echo ok");
    int printed = 0;
    for (int run = 0; run < runs; ++run) {
        const RelayRun result = relayOnce("claude", "statusline", statusLineInput());
        ASSERT_TRUE(exitedCleanly(result));
        printed += result.output == "ok\n";
    }
    EXPECT_EQ(printed, runs);
    EXPECT_EQ(drops(), nlohmann::json::object());
}

INSTANTIATE_TEST_SUITE_P(Batch, RelayStatusLineRunsTest, ::testing::Range(0, 4));

} // namespace
} // namespace ferrolune::test::relayStatusLineTest
