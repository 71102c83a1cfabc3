/*
 * Checks how CodexRolloutRecords turns single log lines into token events and session identity,
 * and pins the digest used for both. The helpers at the top build JSON lines from fragments, and a
 * table runs them through parse, which returns an event or nothing and sets a damaged flag apart
 * from that. Later tests separate the figures of one response from the running total of its thread
 * and check what a failed identity read leaves in place.
 */
#include "core/usage/CodexRolloutRecords.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace ferrolune::codexRolloutRecordsTest {
namespace {

constexpr const char* stamp = R"("timestamp":"2026-03-10T10:00:00.250Z")";

// An empty info leaves the member out altogether, while countLine("null") writes it as a JSON
// null; both give no event and no damage. The last two braces close the payload and the line.
std::string countLine(const std::string& info)
{
    return std::string("{") + stamp + R"(,"type":"event_msg","payload":{"type":"token_count")" +
           (info.empty() ? "" : ",\"info\":" + info) + "}}";
}

std::string total(const std::string& members)
{
    return R"({"total_token_usage":{)" + members + "}}";
}

// response is raw JSON, so the caller supplies the quotes. The two usages differ: 5 and 1 belong
// to this response, 9 and 2 to the thread so far.
std::string record(const std::string& response)
{
    return std::string("{") + stamp + R"(,"type":"token_usage_record","payload":{"response_id":)" + response +
           R"(,"usage":{"input_tokens":5,"output_tokens":1},"thread_token_usage":{"input_tokens":9,"output_tokens":2}}})";
}

TEST(CodexRolloutRecordsTest, readsTokenLinesAsTheyAreWritten)
{
    struct Case
    {
        const char* name;
        std::string line;
        std::optional<TokenCounts> cumulative; // nothing: no event
        // Independent of the event: a line can give nothing and still be sound, such as one
        // without info or with a total that does not add up.
        bool damaged;
    };
    const std::string longId(511, 'r');
    // TokenCounts lists input, output and then cached, so input 100, cached 40 and output 7 become
    // {100, 7, 40}, and a missing cached count becomes 0. The rows sit on both sides of the
    // limits: 10,000,000,000,000 passes and one more is damaged, a response id of 511 characters
    // passes and 512 is damaged. A total of 10 for 5 + 6 gives no event but no damage.
    const Case cases[] = {
        {"count", countLine(total(R"("input_tokens":100,"cached_input_tokens":40,"output_tokens":7)")),
         TokenCounts{100, 7, 40}, false},
        {"whole float", countLine(total(R"("input_tokens":5.0,"output_tokens":1)")), TokenCounts{5, 1, 0},
         false},
        {"no cached", countLine(total(R"("input_tokens":3,"output_tokens":1)")), TokenCounts{3, 1, 0}, false},
        {"largest", countLine(total(R"("input_tokens":10000000000000,"output_tokens":0)")),
         TokenCounts{10'000'000'000'000, 0, 0}, false},
        {"beyond largest", countLine(total(R"("input_tokens":10000000000001,"output_tokens":0)")),
         std::nullopt, true},
        {"fraction", countLine(total(R"("input_tokens":12.5,"output_tokens":0)")), std::nullopt, true},
        {"string number", countLine(total(R"("input_tokens":"5","output_tokens":0)")), std::nullopt, true},
        {"boolean", countLine(total(R"("input_tokens":true,"output_tokens":0)")), std::nullopt, true},
        {"negative", countLine(total(R"("input_tokens":-1,"output_tokens":0)")), std::nullopt, true},
        {"cached above input",
         countLine(total(R"("input_tokens":1,"cached_input_tokens":2,"output_tokens":0)")), std::nullopt,
         true},
        {"total mismatch", countLine(total(R"("input_tokens":5,"output_tokens":6,"total_tokens":10)")),
         std::nullopt, false},
        {"total matches", countLine(total(R"("input_tokens":5,"output_tokens":6,"total_tokens":11)")),
         TokenCounts{5, 6, 0}, false},
        {"no info", countLine(""), std::nullopt, false},
        {"null info", countLine("null"), std::nullopt, false},
        {"info not object", countLine("[]"), std::nullopt, true},
        {"record", record("\"" + longId + "\""), TokenCounts{9, 2, 0}, false},
        {"empty response", record("\"\""), std::nullopt, true},
        {"long response", record("\"" + longId + "r\""), std::nullopt, true},
        {"other type naming a token type",
         std::string("{") + stamp + R"(,"type":"response_item","payload":{"text":"\"token_count\""}})",
         std::nullopt, false},
        {"no timestamp", R"({"type":"event_msg","payload":{}})", std::nullopt, true},
        {"payload not object", std::string("{") + stamp + R"(,"type":"event_msg","payload":3})", std::nullopt,
         true},
        {"trailing bytes", countLine(total(R"("input_tokens":3,"output_tokens":1)")) + "x", std::nullopt,
         true},
        {"not json", "{\"token_count\"", std::nullopt, true},
    };
    CodexRolloutRecords records;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Reset for each row, because parse reports through a reference and an earlier damage
        // could otherwise carry over.
        bool damaged = false;
        const std::optional<TokenEvent> event = records.parse(item.line, 77, damaged);
        EXPECT_EQ(damaged, item.damaged);
        ASSERT_EQ(event.has_value(), item.cumulative.has_value());
        if (event) {
            EXPECT_EQ(event->cumulative, *item.cumulative);
            EXPECT_EQ(event->offset, 77);
        }
    }
}

TEST(CodexRolloutRecordsTest, takesTheLastUsageAndTheResponseDigest)
{
    CodexRolloutRecords records;
    bool damaged = false;
    const auto count = records.parse(
        countLine(
            R"({"total_token_usage":{"input_tokens":9,"output_tokens":2},"last_token_usage":{"input_tokens":4,"output_tokens":1}})"),
        10, damaged);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->last(), (TokenCounts{4, 1, 0}));
    EXPECT_FALSE(count->response());
    const auto used = records.parse(record("\"resp_1\""), 20, damaged);
    ASSERT_TRUE(used);
    EXPECT_EQ(used->response(), tokenHistoryDigest("resp_1"));
    // For a usage record counts takes usage, while cumulative takes thread_token_usage, 9 and 2,
    // as the table above shows.
    EXPECT_EQ(used->counts, (TokenCounts{5, 1, 0}));
    EXPECT_FALSE(used->last());
    EXPECT_FALSE(damaged);
}

// Digests are kept in caches written by earlier versions: they must stay SHA-256, in hex.
TEST(CodexRolloutRecordsTest, digestsAreSha256)
{
    const std::vector<std::pair<std::string, std::string>> known{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"resp_0199b001-0000-7000-8000-000000000001_2",
         "7999e2a4c56c40202ca926514e2a9579ad50e0c15ade7e6fc32aa3c96c7e913f"},
        {std::string(200, 'x'), "aa20c23e3201834050679e1d88941b9a6fed0557c9a705cb2c315e2e63fd486d"}};
    // The 200-byte text spans more than one 64-byte SHA-256 block, so it also covers hashing
    // across blocks. TokenResponse::of must equal the value built from the finished hex digest.
    for (const auto& [text, hex] : known) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tokenHistoryDigest(text), hex);
        EXPECT_EQ(TokenResponse::of(text), TokenResponse(hex));
    }
}

TEST(CodexRolloutRecordsTest, acceptsOnlyASessionIdentityWithAUuid)
{
    const std::string id = "0199a000-0000-7000-8000-00000000000a";
    const std::string parent = "0199a000-0000-7000-8000-00000000000b";
    CodexRolloutRecords records;

    TokenFileState forked;
    records.readIdentity(R"({"type":"session_meta","payload":{"id":")" + id + R"(","forked_from_id":")" +
                             parent + R"(","timestamp":"2026-03-10T09:00:00Z"}})",
                         forked);
    EXPECT_TRUE(forked.identityVerified);
    EXPECT_FALSE(forked.damaged);
    EXPECT_EQ(forked.thread, tokenHistoryDigest(id));
    EXPECT_EQ(forked.parent, tokenHistoryDigest(parent));
    EXPECT_TRUE(forked.created);

    // Three ways to fail: an id that is not a UUID, a good UUID under another type, and JSON cut
    // short.
    for (const std::string& line : std::vector<std::string>{
             R"({"type":"session_meta","payload":{"id":"not-a-uuid"}})",
             R"({"type":"event_msg","payload":{"id":")" + id + R"("}})", std::string("{")}) {
        SCOPED_TRACE(line);
        TokenFileState state;
        // Set beforehand to show that a failed read keeps the thread already known instead of
        // clearing it.
        state.thread = "from the name";
        records.readIdentity(line, state);
        EXPECT_TRUE(state.damaged);
        EXPECT_FALSE(state.identityVerified);
        EXPECT_EQ(state.thread, "from the name");
    }
}

} // namespace
} // namespace ferrolune::codexRolloutRecordsTest
