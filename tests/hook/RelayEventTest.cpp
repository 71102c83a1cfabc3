/*
 * Sends agent events to the relay program and checks the traces a run can leave: text on standard
 * output, a record in the event queue and a drop counter. Whatever happens to the event, the run
 * must exit with status 0 and write nothing to standard error. The front end stops silently when
 * the connection is disabled, whereas a process started with --worker counts that drop. The relay
 * helper repeats runs that hit the deadline, so the deadline case bypasses it.
 */
#include "RelayFixture.h"
#include "hooksupport/AgentHookEnvelope.h"
#include "testsupport/LockHolder.h"

#include <sys/stat.h>

namespace ferrolune::test::relayEventTest {
namespace {

using RelayEventTest = RelayTest;

// The caller picks the version because acceptance depends on it: below, 2.164.0 is relayed and
// 2.165.0 is refused.
std::string codeBuddyInput(const std::string& version)
{
    return nlohmann::json{{"hook_event_name", "FinalStop"},
                          {"version", version},
                          {"session_id", "b-1"},
                          {"final_stop_reason", "completed"}}
        .dump();
}

TEST_F(RelayEventTest, AClaudeStopBecomesExactlyOneRecord)
{
    const RelayRun run = relay("claude", "Stop", claudeInput("Stop", "s-1"));
    EXPECT_TRUE(exitedCleanly(run));
    EXPECT_EQ(run.output, "");
    const std::vector<nlohmann::json> stored = records();
    ASSERT_EQ(stored.size(), 1u);
    const AgentHookEnvelope envelope = AgentHookEnvelope::fromJson(stored[0]);
    EXPECT_EQ(envelope.provider, AgentHookProvider::claude);
    EXPECT_EQ(envelope.kind, AgentHookEventKind::turnEnded);
    EXPECT_EQ(envelope.sessionID, "s-1");
    EXPECT_EQ(envelope.turnID, "p-1");
    EXPECT_EQ(envelope.generation, firstGeneration);
    EXPECT_TRUE(envelope.isValid(currentInstant(), currentInstant() - 300));
    EXPECT_EQ(drops(), nlohmann::json::object());
    // claudeInput puts a transcript_path in the input, so the word would appear here if the raw
    // input were copied.
    EXPECT_FALSE(stored[0].dump().find("transcript") != std::string::npos)
        << "no content of the input is kept";
}

TEST_F(RelayEventTest, RefusedEventsAreCountedAndNeverFailTheAgent)
{
    struct Case
    {
        const char* event;
        std::string input;
        const char* drop;
    };
    for (const Case& c :
         {Case{"Stop", "[]", "invalidInput"}, Case{"Stop", "{\"session_id\":\"a/b\"}", "invalidInput"},
          Case{"Notification", R"({"session_id":"s","notification_type":"other"})", "unsupportedEvent"},
          Case{"Stop", claudeInput("SessionEnd", "s"), "invalidInput"}}) {
        // The counters file is removed before each run, so each case expects exactly 1; otherwise
        // the second invalidInput would read 2.
        SCOPED_TRACE(c.input);
        ::unlink(m_root.file("metrics/drops.json").c_str());
        const RelayRun run = relay("claude", c.event, c.input);
        EXPECT_TRUE(exitedCleanly(run));
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(drops(), (nlohmann::json{{c.drop, 1}}));
    }
    EXPECT_TRUE(records().empty());
}

TEST_F(RelayEventTest, ADisabledConnectionIsSilentInTheFrontEndAndCountedByAWorker)
{
    m_root.writeConnection("claude", false, firstGeneration);
    EXPECT_TRUE(exitedCleanly(relay("claude", "Stop", claudeInput("Stop", "s-1"))));
    EXPECT_EQ(drops(), nlohmann::json::object());

    // No front end runs here, so the count comes from the worker's own check of the connection.
    std::vector<std::string> worker = command("claude", "Stop");
    worker.push_back("--worker");
    EXPECT_TRUE(exitedCleanly(runRelay(worker, claudeInput("Stop", "s-1"))));
    EXPECT_EQ(drops(), (nlohmann::json{{"disabled", 1}}));
    EXPECT_TRUE(records().empty());
}

TEST_F(RelayEventTest, CodeBuddyIsAcknowledgedOnlyWhenAWorkerStarts)
{
    m_root.writeConnection("codebuddy", true, firstGeneration);
    const RelayRun relayed = relay("codebuddy", "FinalStop", codeBuddyInput("2.164.0"));
    EXPECT_TRUE(exitedCleanly(relayed));
    EXPECT_EQ(relayed.output, "{\"async\":true}\n");
    EXPECT_EQ(records().size(), 1u);

    const RelayRun refused = relay("codebuddy", "FinalStop", codeBuddyInput("2.165.0"));
    EXPECT_TRUE(exitedCleanly(refused));
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(drops(), (nlohmann::json{{"unsupportedEvent", 1}}));

    m_root.writeConnection("codebuddy", false, firstGeneration);
    const RelayRun disabled = relay("codebuddy", "FinalStop", codeBuddyInput("2.164.0"));
    EXPECT_TRUE(exitedCleanly(disabled));
    EXPECT_EQ(disabled.output, "");
    // Still the one record from the first run, so neither the refused nor the disabled event was
    // stored.
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(RelayEventTest, InputLeftOpenByTheAgentRunsIntoTheDeadline)
{
    // The last argument keeps the input pipe open until the relay ends, so it never sees end of
    // file. Calling relay would not do: it would undo this deadline drop and run again, up to five
    // times in all.
    const RelayRun run = runRelay(command("claude", "Stop"), claudeInput("Stop", "s-1"), true);
    EXPECT_TRUE(exitedCleanly(run));
    EXPECT_EQ(drops(), (nlohmann::json{{"deadline", 1}}));
    EXPECT_TRUE(records().empty());
}

TEST_F(RelayEventTest, AFifthFrontEndIsBusyAndPrintsNothing)
{
    m_root.writeStatusLine("echo status");
    ::mkdir(m_root.file("locks").c_str(), 0700);
    // The four holders must stay alive through the run so that each slot lock is taken; the vector
    // keeps them until the test ends.
    std::vector<std::unique_ptr<LockHolder>> frontEnds;
    for (int slot = 0; slot < 4; ++slot)
        frontEnds.push_back(
            std::make_unique<LockHolder>(m_root.file("locks/slot-" + std::to_string(slot) + ".lock")));
    const RelayRun run = relay("claude", "statusline", statusLineInput());
    EXPECT_TRUE(exitedCleanly(run));
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(drops(), (nlohmann::json{{"busy", 1}}));
    EXPECT_TRUE(records().empty());
}

} // namespace
} // namespace ferrolune::test::relayEventTest
