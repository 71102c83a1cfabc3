/*
 * Pins the JSON form of a hook envelope: the exact bytes encode() writes, what decode() tolerates
 * and what each of them refuses. The writing and round-trip tests start from a filled envelope,
 * while the reading tables start from a stored record, alter it, dump it to text and decode that,
 * so a failing case names the change that caused it. A refused read has to raise invalidState and
 * a refused write invalidInput. No clock takes part, since decode() is given nothing but the text.
 */
#include "HookFailureAssertions.h"
#include "hooksupport/AgentHookEnvelope.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace agentHookEnvelopeCodingTest {

using namespace ferrolune;
using json = nlohmann::json;

namespace {

AgentHookEnvelope quotaSample()
{
    AgentHookEnvelope envelope;
    envelope.provider = AgentHookProvider::claude;
    envelope.generation = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    envelope.receiptID = "0F6A3B2C-1D4E-4F5A-8B6C-7D8E9FA0B1C2";
    envelope.receivedAt = 788918400.25;
    envelope.kind = AgentHookEventKind::quota;
    envelope.sessionID = "s-1";
    envelope.sourceEventID = "ev";
    envelope.rateLimits = {{AgentHookRateWindow::Name::fiveHour, 42.5, 788922000},
                           {AgentHookRateWindow::Name::spendLimit, 250000, 789000000}};
    return envelope;
}

// A record as the queue stores it, to be altered by each case.
json record()
{
    // Parsed anew on each call, so a case can erase or overwrite keys without affecting the next
    // one. rateLimits is an empty array and not left out, because a record without that key is
    // refused.
    return json::parse(R"({
        "schemaVersion": 1, "provider": "cursor", "generation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        "receiptID": "0F6A3B2C-1D4E-4F5A-8B6C-7D8E9FA0B1C2", "receivedAt": 788918400, "kind": "turnEnded",
        "sessionID": "s-1", "conversationID": "c-1", "turnID": "t-1", "sourceEventID": "e-1",
        "rateLimits": [] })");
}

} // namespace

TEST(AgentHookEnvelopeCoding, WritesSortedCompactKeysAndOmitsAbsentIdentifiers)
{
    // Compares bytes, so key order and number format are part of the contract. Whole doubles keep
    // a trailing ".0", as in 788922000.0, and the two unset identifiers do not appear at all, not
    // even as null.
    EXPECT_EQ(quotaSample().encode(),
              R"({"generation":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","kind":"quota","provider":"claude",)"
              R"("rateLimits":[{"name":"fiveHour","resetsAt":788922000.0,"usedPercentage":42.5},)"
              R"({"name":"spendLimit","resetsAt":789000000.0,"usedPercentage":250000.0}],)"
              R"("receiptID":"0F6A3B2C-1D4E-4F5A-8B6C-7D8E9FA0B1C2","receivedAt":788918400.25,)"
              R"("schemaVersion":1,"sessionID":"s-1","sourceEventID":"ev"})");
}

TEST(AgentHookEnvelopeCoding, RoundTrips)
{
    const auto envelope = quotaSample();
    EXPECT_EQ(AgentHookEnvelope::decode(envelope.encode()), envelope);

    auto everyIdentifier = envelope;
    everyIdentifier.conversationID = "c";
    everyIdentifier.turnID = "t";
    // This literal has more digits than a double can hold: near 7.9e8 neighbouring doubles lie
    // about 1.2e-7 apart. It is rounded on assignment, and the written text must carry enough
    // digits to give back that same double, or the equality below fails.
    everyIdentifier.receivedAt = 788918400.123456789;
    EXPECT_EQ(AgentHookEnvelope::decode(everyIdentifier.encode()), everyIdentifier);
}

TEST(AgentHookEnvelopeCoding, DecodesTolerableRecords)
{
    struct Case
    {
        const char* name;
        std::function<void(json&)> change;
        std::function<void(const AgentHookEnvelope&)> check;
    };
    // Each check looks at what its change could have affected; the first case changes nothing and
    // so proves that the base record itself decodes.
    const Case cases[]{
        {"every key", [](json&) {},
         [](const AgentHookEnvelope& e) {
             EXPECT_EQ(e.provider, AgentHookProvider::cursor);
             EXPECT_EQ(e.kind, AgentHookEventKind::turnEnded);
             // The record spells this time as a JSON integer, which has to be accepted just like
             // the fractional form tested further down.
             EXPECT_EQ(e.receivedAt, 788918400);
             EXPECT_EQ(e.conversationID, "c-1");
             EXPECT_EQ(e.turnID, "t-1");
         }},
        {"no turnID", [](json& r) { r.erase("turnID"); },
         [](const auto& e) { EXPECT_EQ(e.turnID, std::nullopt); }},
        {"null identifiers",
         [](json& r) {
             // For these four keys null means the same as a missing key. rateLimits differs: null
             // there is refused, as the table of broken records shows.
             for (const auto* key : {"sessionID", "conversationID", "turnID", "sourceEventID"})
                 r[key] = nullptr;
         },
         [](const auto& e) { EXPECT_FALSE(e.sessionID || e.conversationID || e.turnID || e.sourceEventID); }},
        {"unknown keys", [](json& r) { r["prompt"] = "secret", r["extra"] = json::object(); },
         [](const auto& e) { EXPECT_EQ(e.sessionID, "s-1"); }},
        {"fractional receive time", [](json& r) { r["receivedAt"] = 788918400.5; },
         [](const auto& e) { EXPECT_EQ(e.receivedAt, 788918400.5); }},
        {"a window",
         [](json& r) {
             r["rateLimits"] = json::parse(R"([{"name":"sevenDay","usedPercentage":3,"resetsAt":5}])");
         },
         [](const auto& e) {
             // An assertion that ends the check, because indexing an empty vector on the next line
             // would be undefined behaviour.
             ASSERT_EQ(e.rateLimits.size(), 1u);
             EXPECT_EQ(e.rateLimits[0], (AgentHookRateWindow{AgentHookRateWindow::Name::sevenDay, 3, 5}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto altered = record();
        c.change(altered);
        // Goes through dump() so that the parser is exercised as well as the reading of the
        // fields.
        c.check(AgentHookEnvelope::decode(altered.dump()));
    }
}

TEST(AgentHookEnvelopeCoding, RefusesBrokenRecords)
{
    struct Case
    {
        const char* name;
        std::function<void(json&)> change;
    };
    // Returns a change that replaces the whole window list. Capturing the bare pointer is sound
    // because the callers pass string literals, which live as long as the program.
    const auto window = [](const char* text) {
        return [text](json& r) { r["rateLimits"] = json::parse(text); };
    };
    // The cases cover missing keys, wrong JSON types and unknown names. Names must match exactly,
    // so "Cursor" is not "cursor" and "five_hour" is not "fiveHour", and values are not converted:
    // the text "1" is no schema version and true is no time.
    const Case cases[]{
        {"no rateLimits", [](json& r) { r.erase("rateLimits"); }},
        {"null rateLimits", [](json& r) { r["rateLimits"] = nullptr; }},
        {"rateLimits an object", [](json& r) { r["rateLimits"] = json::object(); }},
        {"no schemaVersion", [](json& r) { r.erase("schemaVersion"); }},
        {"schemaVersion text", [](json& r) { r["schemaVersion"] = "1"; }},
        {"no generation", [](json& r) { r.erase("generation"); }},
        {"receiptID number", [](json& r) { r["receiptID"] = 1; }},
        {"receivedAt as a date string", [](json& r) { r["receivedAt"] = "2026-01-01T00:00:00Z"; }},
        {"receivedAt Boolean", [](json& r) { r["receivedAt"] = true; }},
        {"unknown provider", [](json& r) { r["provider"] = "Cursor"; }},
        {"unknown kind", [](json& r) { r["kind"] = "stop"; }},
        {"sessionID number", [](json& r) { r["sessionID"] = 5; }},
        {"turnID number", [](json& r) { r["turnID"] = 42; }},
        {"sourceEventID list", [](json& r) { r["sourceEventID"] = json::array(); }},
        {"window name from the status line",
         window(R"([{"name":"five_hour","usedPercentage":3,"resetsAt":5}])")},
        {"window without resetsAt", window(R"([{"name":"fiveHour","usedPercentage":3}])")},
        {"window percentage text", window(R"([{"name":"fiveHour","usedPercentage":"3","resetsAt":5}])")},
        {"window not an object", window(R"([3])")},
    };
    for (const auto& c : cases) {
        auto altered = record();
        c.change(altered);
        EXPECT_TRUE(failsWith([&] { AgentHookEnvelope::decode(altered.dump()); },
                              AgentHookFailure::Case::invalidState))
            << c.name;
    }
}

TEST(AgentHookEnvelopeCoding, RefusesWhatIsNotOneObject)
{
    const auto text = record().dump();
    // The first four inputs wrap or extend a record that is valid alone, so they fail for the
    // extra text. The length 3 matters for the NUL case: without it the string would end at the
    // NUL, nothing would be appended and the input would be valid. The rest are a bare JSON
    // string, empty input and an object cut short.
    for (const auto& bytes :
         {std::string("[") + text + "]", text + " {}", text + std::string("\0{}", 3), "/* note */" + text,
          std::string("\"s\""), std::string(), std::string("{\"schemaVersion\": 1")}) {
        EXPECT_TRUE(
            failsWith([&] { AgentHookEnvelope::decode(bytes); }, AgentHookFailure::Case::invalidState))
            << bytes;
    }
}

TEST(AgentHookEnvelopeCoding, RefusesToWriteWhatCannotBeReadBack)
{
    // JSON has no number for NaN or infinity, and the bytes FF and FE never occur in UTF-8.
    // Writing such an envelope has to fail at once, before a record that decode() would refuse can
    // reach the queue.
    auto nanTime = quotaSample();
    nanTime.receivedAt = NAN;
    auto infinitePercentage = quotaSample();
    infinitePercentage.rateLimits[0].usedPercentage = INFINITY;
    auto brokenText = quotaSample();
    brokenText.generation = "\xff\xfe";
    for (const auto& envelope : {nanTime, infinitePercentage, brokenText})
        EXPECT_TRUE(failsWith([&] { (void)envelope.encode(); }, AgentHookFailure::Case::invalidInput));
}

} // namespace agentHookEnvelopeCodingTest
