/*
 * Pins the strings that identify hook sessions, quotas and occurrences. Envelopes built with
 * HookEvent give the session key, the quota id puts a prefix before that key, and the occurrence
 * id is a digest of generation, session key, turn and event kind.
 */
#include "core/hooks/AgentHookSessionKey.h"

#include "HookEvents.h"

#include <gtest/gtest.h>

namespace agentHookSessionKeyTest {

using namespace ferrolune;
using ferrolune::test::HookEvent;
using ferrolune::test::hookGeneration;

namespace {
using Kind = AgentHookEventKind;
} // namespace

TEST(AgentHookSessionKey, KeysNameTheAgentsSessionOrConversation)
{
    struct Case
    {
        AgentHookProvider provider;
        std::optional<std::string> session;
        std::optional<std::string> conversation;
        std::string key;
    };
    // Cursor prefers the conversation and falls back to the session, so "S" with "C" gives
    // "cursor:C". Claude keeps to the session even when a conversation is present, and with
    // neither id the key ends in "unattributed".
    const std::vector<Case> cases{
        {AgentHookProvider::cursor, "S", "C", "cursor:C"},
        {AgentHookProvider::cursor, "S", std::nullopt, "cursor:S"},
        {AgentHookProvider::claude, "S", "C", "claude:S"},
        {AgentHookProvider::codebuddy, "S", std::nullopt, "codebuddy:S"},
        {AgentHookProvider::claude, std::nullopt, std::nullopt, "claude:unattributed"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.key);
        // HookEvent starts out with session "s1", so the case without a session has to clear it
        // with nullopt.
        const AgentHookEnvelope envelope =
            HookEvent(Kind::quota, 0, item.provider).session(item.session).conversation(item.conversation);
        EXPECT_EQ(AgentHookSessionKey::of(envelope), item.key);
        EXPECT_EQ(AgentHookSessionKey::quotaID(envelope), "quota:" + item.key);
    }
}

TEST(AgentHookSessionKey, OccurrenceIDIsTheDigestOfItsFourParts)
{
    // A fixed digest catches a change in the hash, the order of the parts or the way they are
    // joined, which comparing two computed ids would not.
    EXPECT_EQ(AgentHookSessionKey::occurrenceID(hookGeneration, "claude:s1", "t1", Kind::turnEnded),
              "16c5919e8a7c126c29f196f725b3a6b5");
}

TEST(AgentHookSessionKey, OccurrenceIDChangesWithEachOfItsParts)
{
    const std::string base =
        AgentHookSessionKey::occurrenceID(hookGeneration, "claude:s1", "t1", Kind::turnEnded);
    EXPECT_EQ(AgentHookSessionKey::occurrenceID(hookGeneration, "claude:s1", "t1", Kind::turnEnded), base);

    // Each variant differs from the base in exactly one part: generation, session key, turn, then
    // kind.
    const std::vector<std::string> variants{
        AgentHookSessionKey::occurrenceID("9B2F1C6E-0D4A-4E8B-8C3F-2A1B0C9D8E7F", "claude:s1", "t1",
                                          Kind::turnEnded),
        AgentHookSessionKey::occurrenceID(hookGeneration, "claude:s2", "t1", Kind::turnEnded),
        AgentHookSessionKey::occurrenceID(hookGeneration, "claude:s1", "t2", Kind::turnEnded),
        AgentHookSessionKey::occurrenceID(hookGeneration, "claude:s1", "t1", Kind::waitingForPermission),
    };
    for (const std::string& variant : variants) {
        EXPECT_NE(variant, base);
        EXPECT_EQ(variant.size(), 32u);
        EXPECT_EQ(variant.find_first_not_of("0123456789abcdef"), std::string::npos) << variant;
    }
}

} // namespace agentHookSessionKeyTest
