// The hook road from an agent to the application: the relay tool run as Claude Code runs it,
// the queue drained by the consumer, the envelopes folded into the observation.
#include "core/hooks/AgentHookObservation.h"
#include "hooksupport/AgentHookEventConsumer.h"
#include "hooksupport/AgentHookEventQueue.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/HookRoot.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/relay/RelayRetry.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

namespace agentHookRoadTest {

using namespace ferrolune;
using namespace ferrolune::test;

namespace {
// Members are built in the order they are declared, and that order matters: the root needs the
// directory's path, the queue needs the root's path, and the consumer and observation need m_now.
// The directory is destroyed last, after everything that uses it.
class AgentHookRoad : public ::testing::Test
{
protected:
    AgentHookRoad()
    {
        m_root.addProvider("claude");
        // The same generation is passed to the hook in runHook and given to the consumer and the
        // observation, so all four agree.
        m_root.writeConnection("claude", true, firstGeneration);
    }

    // Runs ferrolune-hook for one Claude Code event, then drains and ingests what it relayed.
    std::vector<AgentHookStateChange> relay(const char* event, const std::string& input)
    {
        relayPastBusyDeadlines(m_root.path(), [&] { runHook(event, input); });
        // The clock is read after the hook has run, and one instant serves both consume and
        // ingest. The test reads m_now again when it asks for completions.
        m_now = currentInstant();
        const auto envelopes = m_consumer.consume(m_queue, m_now);
        // EXPECT is needed here because the ASSERT macros only work in functions that return void.
        EXPECT_EQ(envelopes.size(), 1u) << event;
        return m_observation.ingest(envelopes, m_now);
    }

    void runHook(const char* event, const std::string& input)
    {
        QProcess hook;
        hook.start(QString::fromStdString(test::binaryDirectory() + "/ferrolune-hook"),
                   {QStringLiteral("--root"), QString::fromStdString(m_root.path()),
                    QStringLiteral("--provider"), QStringLiteral("claude"), QStringLiteral("--event"),
                    QString::fromUtf8(event), QStringLiteral("--generation"),
                    QString::fromUtf8(firstGeneration)});
        hook.write(input.data(), static_cast<qint64>(input.size()));
        // Closing the channel gives the child the end of its input; a tool that reads to the end
        // would otherwise wait until the timeout.
        hook.closeWriteChannel();
        EXPECT_TRUE(hook.waitForFinished(60000));
        EXPECT_EQ(hook.exitCode(), 0);
        // Claude Code can take what a hook prints as context for the prompt, so the relay has to
        // stay silent.
        EXPECT_TRUE(hook.readAllStandardOutput().isEmpty());
    }

    TemporaryDirectory m_directory;
    HookRoot m_root{m_directory.path()};
    AgentHookEventQueue m_queue{m_root.path()};
    Instant m_now = currentInstant();
    // The start lies before m_now, so events relayed during the test come after it.
    AgentHookEventConsumer m_consumer{AgentHookProvider::claude, firstGeneration, m_now - 1};
    AgentHookObservation m_observation{AgentHookProvider::claude, firstGeneration, m_now - 1};
};
} // namespace

TEST_F(AgentHookRoad, ClaudeTurnRunsWaitsForPermissionAndEndsWithACompletion)
{
    // All three events carry this session and prompt, so they fold into one session,
    // "claude:road-session", and one turn.
    const std::string turn = R"("session_id":"road-session","prompt_id":"road-prompt")";

    auto changes =
        relay("UserPromptSubmit", R"({"hook_event_name":"UserPromptSubmit",)" + turn + R"(,"prompt":"hi"})");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].sessionID, "claude:road-session");
    EXPECT_EQ(changes[0].observation->phase, SessionPhase::running);
    EXPECT_EQ(changes[0].observation->sourceTurnID, "road-prompt");

    changes = relay("Notification", R"({"hook_event_name":"Notification",)" + turn +
                                        R"(,"notification_type":"permission_prompt"})");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].observation->phase, SessionPhase::waitingForApproval);
    EXPECT_TRUE(changes[0].observation->supportsReliableNotification);
    // Copied out because the next relay overwrites changes.
    const auto waitingOccurrence = changes[0].observation->occurrenceID;

    changes = relay("Stop", R"({"hook_event_name":"Stop",)" + turn + "}");
    ASSERT_EQ(changes.size(), 1u);
    const AgentHookSessionObservation& ended = *changes[0].observation;
    EXPECT_EQ(ended.phase, SessionPhase::turnEnded);
    EXPECT_FALSE(ended.uncertainty);
    EXPECT_TRUE(ended.occurrenceID);
    // The kind of event is part of the occurrence id, so the end of a turn differs from the wait
    // within the same turn.
    EXPECT_NE(ended.occurrenceID, waitingOccurrence);
    EXPECT_EQ(m_observation.completionObservations(m_now), std::vector<AgentHookSessionObservation>{ended});
}

} // namespace agentHookRoadTest
