/*
 * Pins down which field of a hook's JSON becomes the turn id for a given provider, and which ids
 * are accepted. The first two tests send rows through expectRows, which runs the whole projection
 * and compares the resulting turnID. The last two call validID and validTurnID directly for the
 * character, length and form rules. An unusable id does not fail the projection: the turnID is
 * left empty.
 */
#include "ProjectionInput.h"
#include "hooksupport/AgentHookProjection.h"

#include <gtest/gtest.h>
#include <string>

namespace agentHookProjectionTurnTest {

using namespace ferrolune;
using Provider = AgentHookProvider;

namespace {

// A UUID, eight number signs and a decimal count. Qwen accepts this form as a turn id; claude
// drops it, because '#' is not a plain identifier character.
const std::string qwenPrompt = "5f0c8a8e-3b1a-4d2e-9c6f-1a2b3c4d5e6f########12";

struct Row
{
    const char* name;
    Provider provider;
    std::string input;
    std::optional<std::string> turnID;
};

// Picks an event from the provider's own list. Names are case-sensitive and cursor, kimi and
// codebuddy have no "Stop", so the default would not suit them.
const char* eventOf(Provider provider)
{
    switch (provider) {
    case Provider::cursor:
        return "sessionEnd";
    case Provider::kimi:
        return "TurnStarted";
    case Provider::codebuddy:
        return "SessionEnd";
    default:
        return "Stop";
    }
}

void expectRows(std::initializer_list<Row> rows)
{
    for (const auto& row : rows) {
        // Parsing and dumping again keeps the kind of number: 42.0 stays a float and 7 an integer,
        // so the kimi rows still exercise both.
        auto input = nlohmann::json::parse(row.input);
        if (row.provider == Provider::codebuddy)
            input["version"] = "2.164.0";
        EXPECT_EQ(projectWithSession(input.dump(), row.provider, eventOf(row.provider)).turnID, row.turnID)
            << row.name;
    }
}

} // namespace

TEST(AgentHookProjectionTurn, EachProviderReadsItsOwnKey)
{
    // Rows with several keys hold decoys: given all three, claude yields p-1 from prompt_id and
    // qoder yields nothing. An invalid value is dropped whole, not trimmed or replaced by another
    // key.
    expectRows({
        {"claude prompt", Provider::claude, R"({"prompt_id": "p-1", "turn_id": "t", "generation_id": "g"})",
         "p-1"},
        {"claude invalid prompt dropped", Provider::claude, R"({"prompt_id": "p 1"})", std::nullopt},
        {"claude Qwen form", Provider::claude, R"({"prompt_id": ")" + qwenPrompt + "\"}", std::nullopt},
        {"qwen Qwen form", Provider::qwen, R"({"prompt_id": ")" + qwenPrompt + "\"}", qwenPrompt},
        {"qwen plain prompt", Provider::qwen, R"({"prompt_id": "p-1"})", "p-1"},
        {"qwen prompt number", Provider::qwen, R"({"prompt_id": 12})", std::nullopt},
        {"qwen broken form", Provider::qwen, R"({"prompt_id": ")" + qwenPrompt + "a\"}", std::nullopt},
        {"cursor generation", Provider::cursor, R"({"generation_id": "g-1", "prompt_id": "p"})", "g-1"},
        {"codebuddy generation", Provider::codebuddy, R"({"generation_id": "g-1", "prompt_id": "p"})", "g-1"},
        {"codebuddy slash", Provider::codebuddy, R"({"generation_id": "g/1"})", std::nullopt},
        {"qoder never", Provider::qoder, R"({"prompt_id": "p", "turn_id": "t", "generation_id": "g"})",
         std::nullopt},
        {"kimi text", Provider::kimi, R"({"turn_id": "t-1", "prompt_id": "p"})", "t-1"},
        {"kimi invalid text", Provider::kimi, R"({"turn_id": "t 1"})", std::nullopt},
        {"kimi digits as text", Provider::kimi, R"({"turn_id": "7"})", "7"},
    });
}

TEST(AgentHookProjectionTurn, KimiCodeNumericTurns)
{
    // A whole number from 0 to 2^53-1 becomes plain decimal text however it was written: 1e3 gives
    // 1000 and -0.0 gives 0. From 2^53 on, a double cannot tell all neighbouring integers apart,
    // so 9007199254740992 is refused as integer and as float. 2^64 exceeds an unsigned 64-bit
    // integer, so the parser delivers it as a float.
    expectRows({
        {"7", Provider::kimi, R"({"turn_id": 7})", "7"},
        {"0", Provider::kimi, R"({"turn_id": 0})", "0"},
        {"42.0", Provider::kimi, R"({"turn_id": 42.0})", "42"},
        {"1e3", Provider::kimi, R"({"turn_id": 1e3})", "1000"},
        {"-0.0", Provider::kimi, R"({"turn_id": -0.0})", "0"},
        {"2^53-1", Provider::kimi, R"({"turn_id": 9007199254740991})", "9007199254740991"},
        {"2^53-1 as float", Provider::kimi, R"({"turn_id": 9007199254740991.0})", "9007199254740991"},
        {"2^53", Provider::kimi, R"({"turn_id": 9007199254740992})", std::nullopt},
        {"2^53 as float", Provider::kimi, R"({"turn_id": 9.007199254740992e15})", std::nullopt},
        {"2^64-1", Provider::kimi, R"({"turn_id": 18446744073709551615})", std::nullopt},
        {"2^64", Provider::kimi, R"({"turn_id": 18446744073709551616})", std::nullopt},
        {"7.5", Provider::kimi, R"({"turn_id": 7.5})", std::nullopt},
        {"-1", Provider::kimi, R"({"turn_id": -1})", std::nullopt},
        {"-1.0", Provider::kimi, R"({"turn_id": -1.0})", std::nullopt},
        {"true", Provider::kimi, R"({"turn_id": true})", std::nullopt},
        {"null", Provider::kimi, R"({"turn_id": null})", std::nullopt},
        {"list", Provider::kimi, R"({"turn_id": [7]})", std::nullopt},
        {"numbers only for kimi", Provider::claude, R"({"prompt_id": 7})", std::nullopt},
    });
}

TEST(AgentHookProjectionTurn, IdentifierRules)
{
    struct Case
    {
        std::string id;
        bool valid;
    };
    // Length runs from 1 to 128 bytes. The id with a NUL needs its explicit length of 3; built
    // from the bare literal it would end at the NUL and become the valid "a".
    const Case cases[]{
        {"a", true},
        {"A-Z.a:z_0-9", true},
        {std::string(128, 'a'), true},
        {std::string(129, 'a'), false},
        {"", false},
        {"a b", false},
        {"a/b", false},
        {"a\\b", false},
        {"a+b", false},
        {"a@b", false},
        {"a\tb", false},
        {"a\nb", false},
        {std::string("a\0b", 3), false},
        {"é", false},
        {"\xff", false},
        {"########", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgentHookProjection::validID(c.id), c.valid) << c.id;
        // None of these ids has the UUID form, so qwen must judge them exactly as the others do.
        for (const auto provider : allCases<Provider>())
            EXPECT_EQ(AgentHookProjection::validTurnID(c.id, provider), c.valid) << c.id;
    }
}

TEST(AgentHookProjectionTurn, QwenPromptForm)
{
    const std::string uuid = "5f0c8a8e-3b1a-4d2e-9c6f-1a2b3c4d5e6f";
    const std::string separator = "########";
    struct Case
    {
        std::string id;
        bool valid;
    };
    // The 128-byte limit covers the whole id: 36 for the UUID, 8 for the separator and 84 digits
    // make exactly 128, and an 85th digit is too many. At least one digit is required, and a ninth
    // '#' fails because it lands where a digit must stand.
    const Case cases[]{
        {uuid + separator + "12", true},
        {"5F0C8A8E-3B1A-4D2E-9C6F-1A2B3C4D5E6F" + separator + "0", true},
        {uuid + separator + std::string(84, '9'), true},
        {uuid + separator + std::string(85, '9'), false},
        {uuid + separator, false},
        {uuid + separator + "12a", false},
        {uuid + separator + "-12", false},
        {uuid + separator + "1 2", false},
        {uuid + "#######" + "12", false},
        {uuid + "#########" + "12", false},
        {uuid + separator + separator + "12", false},
        {uuid + separator + "1" + separator + "2", false},
        {"5f0c8a8e3b1a4d2e9c6f1a2b3c4d5e6f" + separator + "12", false},
        {"{5f0c8a8e-3b1a-4d2e-9c6f-1a2b3c4d5e6}" + separator + "12", false},
        {"x" + uuid + separator + "12", false},
        {separator + "12", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgentHookProjection::validTurnID(c.id, Provider::qwen), c.valid) << c.id;
        EXPECT_FALSE(AgentHookProjection::validTurnID(c.id, Provider::claude)) << c.id;
    }
}

} // namespace agentHookProjectionTurnTest
