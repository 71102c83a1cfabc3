/*
 * Runs the relay program with bad or mismatched command lines and looks at what it leaves on disk.
 * An invalid command line must end silently with status 0 and leave the root untouched. A
 * well-formed one whose generation is not the connection's is also dropped, silently by the front
 * end but with a counter by a worker.
 */
#include "RelayFixture.h"

namespace ferrolune::test::relayCommandLineTest {
namespace {

using RelayCommandLineTest = RelayTest;

TEST_F(RelayCommandLineTest, InvalidCommandLinesExitAtOnceWithoutTouchingAnyFile)
{
    const std::string root = m_root.path();
    const std::string generation = firstGeneration;
    // The entries break a valid command line in different ways, among them a repeated option, an
    // option without a value, a relative root and a provider name in the wrong case.
    const std::vector<std::vector<std::string>> invalid{
        {},
        {"--root", root, "--provider", "claude", "--event", "Stop", "--generation", generation, "--root",
         root},
        {"--root", root, "--provider", "claude", "--generation", generation, "--event"},
        {"--root", root, "--provider", "claude", "--event", "Stop"},
        {"--root", "relative/official-hooks", "--provider", "claude", "--event", "Stop", "--generation",
         generation},
        {"--root", root, "--provider", "codex", "--event", "Stop", "--generation", generation},
        {"--root", root, "--provider", "Claude", "--event", "Stop", "--generation", generation},
        {"--root", root, "--provider", "cursor", "--event", "statusline", "--generation", generation},
        {"--root", root, "--provider", "cursor", "--event", "Stop", "--generation", generation},
        {"--root", root, "--provider", "claude", "--event", "Stop", "--generation", "not-a-uuid"},
        {"--root", root, "--provider", "claude", "--event", "Stop", "--generation", generation, "--verbose"},
        {"--worker", "--worker", "--root", root, "--provider", "claude", "--event", "Stop", "--generation",
         generation},
        {"--root", "--provider", "claude", "--event", "Stop", "--generation", generation},
    };
    for (const std::vector<std::string>& arguments : invalid) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const RelayRun run = runRelay(arguments, claudeInput("Stop", "s1"));
        EXPECT_TRUE(exitedCleanly(run));
        EXPECT_EQ(run.output, "");
        // Finding just the private directory also shows that no drop was counted, as counters live
        // under metrics.
        EXPECT_EQ(entries(""), std::vector<std::string>{"private"});
    }

    // The same input with a valid command line does reach the queue.
    EXPECT_TRUE(exitedCleanly(relay("claude", "Stop", claudeInput("Stop", "s1"))));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(RelayCommandLineTest, TheGenerationMustMatchAsExactText)
{
    // Relies on firstGeneration holding upper-case letters; otherwise this would be the same text
    // and the relay would accept it.
    std::string lowerCase = firstGeneration;
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), ::tolower);
    // The front end relays nothing for a generation that is not the connection's, and says nothing.
    EXPECT_TRUE(exitedCleanly(relay("claude", "Stop", claudeInput("Stop", "s1"), lowerCase)));
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(drops(), nlohmann::json::object());

    // A worker started with it directly counts the drop.
    std::vector<std::string> worker = command("claude", "Stop", lowerCase);
    // The command begins with --root and its path, so offset 2 puts the flag between two complete
    // option pairs. An odd offset would separate an option from its value.
    worker.insert(worker.begin() + 2, "--worker");
    EXPECT_TRUE(exitedCleanly(runRelay(worker, claudeInput("Stop", "s1"))));
    EXPECT_EQ(drops(), (nlohmann::json{{"staleGeneration", 1}}));
}

} // namespace
} // namespace ferrolune::test::relayCommandLineTest
