/*
 * Checks how raw hook text becomes an envelope and which text is refused before one exists. The
 * tests pass JSON through projectText, projectWithSession or AgentHookProjection::project, then
 * compare envelope fields or use failsWith to expect the invalidInput case. They cover text size,
 * JSON shape, agreement on the event name, and the identifiers. An unusable source event
 * identifier is merely dropped from the envelope, while an event left without any usable session
 * identifier is refused as a whole.
 */
#include "HookFailureAssertions.h"
#include "ProjectionInput.h"
#include "hooksupport/AgentHookLimits.h"
#include "hooksupport/AgentHookProjection.h"
#include "hooksupport/Uuid.h"

#include <gtest/gtest.h>

namespace agentHookProjectionInputTest {

using namespace ferrolune;
using Provider = AgentHookProvider;

namespace {

constexpr auto invalidInput = AgentHookFailure::Case::invalidInput;

// A valid Claude Code "Stop" input padded with spaces to `size` bytes.
std::string paddedStop(std::size_t size)
{
    // These 21 characters are a complete object, and trailing spaces are legal JSON whitespace, so
    // padding changes only the length. A size below 21 would cut the object short and make it
    // invalid.
    std::string input = R"({"session_id": "s-1"})";
    input.resize(size, ' ');
    return input;
}

} // namespace

TEST(AgentHookProjectionInput, ClaudeCodeStopCarriesOnlyItsIdentifiers)
{
    // The input offers more than the envelope may keep: prompt_id becomes turnID, but
    // conversation_id must stay unset for this provider even though its value is well formed.
    const auto envelope = projectText(
        R"({"hook_event_name": "Stop", "session_id": "3f2a-b1", "prompt_id": "p_7", "conversation_id": "c-1",
            "transcript_path": "/home/u/.claude/t.jsonl", "prompt": "secret"})",
        Provider::claude, "Stop");
    EXPECT_EQ(envelope.schemaVersion, 1);
    EXPECT_EQ(envelope.provider, Provider::claude);
    EXPECT_EQ(envelope.generation, testGeneration);
    EXPECT_EQ(envelope.kind, AgentHookEventKind::turnEnded);
    EXPECT_EQ(envelope.receivedAt, testNow);
    EXPECT_EQ(envelope.sessionID, "3f2a-b1");
    EXPECT_EQ(envelope.turnID, "p_7");
    EXPECT_EQ(envelope.conversationID, std::nullopt);
    EXPECT_EQ(envelope.sourceEventID, std::nullopt);
    EXPECT_TRUE(envelope.rateLimits.empty());
    // Has to be an ASSERT, because the next line dereferences the parse result. Comparing the
    // reparsed text with the original also pins the identifier to the spelling that Uuid itself
    // produces.
    ASSERT_TRUE(Uuid::parse(envelope.receiptID));
    EXPECT_EQ(Uuid::parse(envelope.receiptID)->text(), envelope.receiptID);
    EXPECT_TRUE(envelope.isValid(testNow, testNow - AgentHookLimits::eventLifetime));

    // A second projection for the same session and event must get its own receiptID, so the
    // identifier cannot be derived from those two alone.
    const auto again = projectText(R"({"session_id": "3f2a-b1"})", Provider::claude, "Stop");
    EXPECT_NE(again.receiptID, envelope.receiptID);
}

TEST(AgentHookProjectionInput, GenerationIsCheckedAndKeptAsGiven)
{
    // Lower-case hex digits must come back unchanged, so a generation may not be normalised to
    // another case on its way into the envelope.
    const auto lower = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    EXPECT_EQ(
        AgentHookProjection::project(R"({"session_id":"s"})", Provider::kimi, "Interrupt", lower, testNow)
            .generation,
        lower);
    // An empty string, a UUID without its hyphens and a plain word are all refused, so only the
    // hyphenated form passes.
    for (const auto* generation : {"", "e621e1f8c36c495a93fc0c247a3e6e5f", "generation"}) {
        EXPECT_TRUE(failsWith(
            [&] {
                AgentHookProjection::project(R"({"session_id":"s"})", Provider::kimi, "Interrupt", generation,
                                             0);
            },
            invalidInput))
            << generation;
    }
}

TEST(AgentHookProjectionInput, SizeIsBoundedBeforeParsing)
{
    // The limit is inclusive: 1048576 bytes still project, and one more space is refused although
    // the JSON itself stays valid.
    const auto largest = paddedStop(AgentHookLimits::inputBytes);
    ASSERT_EQ(largest.size(), 1048576u);
    EXPECT_EQ(projectText(largest, Provider::claude, "Stop").sessionID, "s-1");
    EXPECT_TRUE(
        failsWith([&] { projectText(paddedStop(AgentHookLimits::inputBytes + 1), Provider::claude, "Stop"); },
                  invalidInput));
}

TEST(AgentHookProjectionInput, OnlyOneJsonObjectIsAccepted)
{
    // Covers non-object roots, empty text, trailing data, a trailing comma, a comment, a number
    // too large for a double and a byte that is not UTF-8. The explicit length 22 keeps the NUL
    // after the 21-character object, which would otherwise end the literal. The two bracket inputs
    // are exactly inputBytes long, so the size limit does not catch them.
    const std::string inputs[]{
        R"([{"session_id": "s-1"}])",
        R"("s-1")",
        "42",
        "null",
        "",
        " ",
        R"({"session_id": "s-1"} {})",
        R"({"session_id": "s-1",})",
        R"(// note
           {"session_id": "s-1"})",
        R"({"session_id": "s-1", "n": 1e400})",
        "{\"session_id\": \"s-1\", \"x\": \"\xff\"}",
        std::string("{\"session_id\": \"s-1\"}\0", 22),
        std::string(AgentHookLimits::inputBytes / 2, '[') + std::string(AgentHookLimits::inputBytes / 2, ']'),
        std::string(AgentHookLimits::inputBytes, '['),
    };
    // The message is cut to 60 characters because two of the inputs are a mebibyte long.
    for (const auto& input : inputs)
        EXPECT_TRUE(failsWith([&] { projectText(input, Provider::claude, "Stop"); }, invalidInput))
            << input.substr(0, 60);
}

TEST(AgentHookProjectionInput, DeepNestingInsideTheObjectIsHarmless)
{
    // Half the limit minus 32 is 524256 brackets each way, 1048512 in total. The remaining 64
    // bytes hold the 28 characters around them, so the text stays within the size limit and only
    // its depth is tested.
    const std::size_t depth = AgentHookLimits::inputBytes / 2 - 32;
    const auto input =
        R"({"session_id": "s-1", "x": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
    EXPECT_EQ(projectText(input, Provider::claude, "Stop").sessionID, "s-1");
}

TEST(AgentHookProjectionInput, HookEventNameMustMatchWhenItIsText)
{
    struct Case
    {
        const char* input;
        const char* event;
        bool accepted;
    };
    // A string must equal the event argument exactly, including case, and an empty string counts
    // as a mismatch. Any other JSON type is ignored, so even ["Stop"] passes for SessionEnd.
    const Case cases[]{
        {R"({"hook_event_name": "Stop"})", "Stop", true},
        {R"({"hook_event_name": "Stop"})", "SessionEnd", false},
        {R"({"hook_event_name": "stop"})", "Stop", false},
        {R"({"hook_event_name": ""})", "Stop", false},
        {R"({"hook_event_name": 7})", "Stop", true},
        {R"({"hook_event_name": null})", "Stop", true},
        {R"({"hook_event_name": ["Stop"]})", "SessionEnd", true},
    };
    for (const auto& c : cases) {
        const auto project = [&] { return projectWithSession(c.input, Provider::claude, c.event); };
        if (c.accepted)
            EXPECT_NO_THROW(project()) << c.input << " " << c.event;
        else
            EXPECT_TRUE(failsWith(project, invalidInput)) << c.input << " " << c.event;
    }
}

TEST(AgentHookProjectionInput, SessionIdentifiers)
{
    struct Case
    {
        Provider provider;
        const char* event;
        std::string input;
        std::optional<std::string> sessionID;
        std::optional<std::string> conversationID;
    };
    // 128 characters is the longest identifier accepted; the next test refuses 129.
    const std::string longest(128, 'x');
    // For Cursor the two identifiers are judged separately: "s/1" is dropped while "c-1" is kept,
    // and the reverse holds for "c 1". The other providers here never report a conversation.
    const Case cases[]{
        {Provider::claude, "Stop", R"({"session_id": ")" + longest + "\"}", longest, {}},
        {Provider::cursor, "stop", R"({"status": "completed", "conversation_id": "c-1"})", {}, "c-1"},
        {Provider::cursor, "sessionEnd", R"({"session_id": "s/1", "conversation_id": "c-1"})", {}, "c-1"},
        {Provider::cursor, "sessionEnd", R"({"session_id": "s-1", "conversation_id": "c 1"})", "s-1", {}},
        {Provider::qoder,
         "Stop",
         R"({"session_id": "S.1:a_b-c", "conversation_id": "c-1"})",
         "S.1:a_b-c",
         {}},
    };
    for (const auto& c : cases) {
        const auto envelope = projectText(c.input, c.provider, c.event);
        EXPECT_EQ(envelope.sessionID, c.sessionID) << c.input;
        EXPECT_EQ(envelope.conversationID, c.conversationID) << c.input;
    }
}

TEST(AgentHookProjectionInput, EventsWithoutAValidSessionAreRefused)
{
    // A conversation_id does not replace the session for Claude Code, and Cursor is refused only
    // when neither of its identifiers is usable.
    const std::pair<Provider, std::string> cases[]{
        {Provider::claude, R"({})"},
        {Provider::claude, R"({"session_id": "path/to/session"})"},
        {Provider::claude, R"({"session_id": ")" + std::string(129, 'x') + "\"}"},
        {Provider::claude, R"({"session_id": "s 1"})"},
        {Provider::claude, R"({"session_id": "sé"})"},
        {Provider::claude, R"({"session_id": ""})"},
        {Provider::claude, R"({"session_id": 12})"},
        {Provider::claude, R"({"session_id": null})"},
        {Provider::claude, R"({"conversation_id": "c-1"})"},
        {Provider::qoder, R"({"session_id": " s-1"})"},
        {Provider::cursor, R"({"session_id": "a/b", "conversation_id": "c/d"})"},
    };
    for (const auto& testCase : cases) {
        const Provider provider = testCase.first;
        const std::string& input = testCase.second;
        // Cursor spells its events differently, and its sessionEnd needs no status, so the
        // identifiers alone decide the outcome.
        const char* event = provider == Provider::cursor ? "sessionEnd" : "Stop";
        EXPECT_TRUE(failsWith([&] { projectText(input, provider, event); }, invalidInput)) << input;
    }
}

TEST(AgentHookProjectionInput, SourceEventIdentifier)
{
    // A malformed or non-string event_id leaves the field unset without refusing the event, and a
    // plain "id" key is not used in its place.
    const std::pair<const char*, std::optional<std::string>> cases[]{
        {R"({"event_id": "ev-1"})", "ev-1"},
        {R"({"event_id": "ev 1"})", std::nullopt},
        {R"({"event_id": 5})", std::nullopt},
        {R"({"id": "ev-1"})", std::nullopt},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(projectWithSession(input, Provider::qoder, "Stop").sourceEventID, expected) << input;
}

} // namespace agentHookProjectionInputTest
