// Byte ranges of JSON members and elements, found without recursion and within a depth bound.
#include "core/json/JsonSpanScanner.h"

#include <gtest/gtest.h>

namespace jsonSpanScannerTest {

using namespace ferrolune;

namespace {

// Offsets count from the start of the text and the end is exclusive. The view borrows the text,
// which must outlive it.
std::string_view slice(std::string_view text, std::size_t begin, std::size_t end)
{
    return text.substr(begin, end - begin);
}

TEST(JsonSpanScanner, FindsMembersWithTheirKeysDecoded)
{
    const std::string text = "{ \"a\\\"b\" :\t[1, {\"x\": \"]}\"}] ,\"hoo\\u006bs\":{}, \"n\": -1.5e3 }";
    const JsonSpanScanner scanner(text);
    const auto members = scanner.members(0);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 3u);
    EXPECT_EQ((*members)[0].key, "a\"b");
    // The key is decoded, but its range covers the raw bytes with both quotes and the backslash.
    EXPECT_EQ(slice(text, (*members)[0].keyBegin, (*members)[0].keyEnd), "\"a\\\"b\"");
    EXPECT_EQ(slice(text, (*members)[0].valueBegin, (*members)[0].valueEnd), "[1, {\"x\": \"]}\"}]");
    EXPECT_EQ((*members)[1].key, "hooks");
    EXPECT_EQ(slice(text, (*members)[1].valueBegin, (*members)[1].valueEnd), "{}");
    EXPECT_EQ(slice(text, (*members)[2].valueBegin, (*members)[2].valueEnd), "-1.5e3");

    // A member's valueBegin can be passed straight back to walk one level deeper, and the offsets
    // returned still refer to the whole text.
    const auto elements = scanner.elements((*members)[0].valueBegin);
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 2u);
    EXPECT_EQ(slice(text, (*elements)[1].begin, (*elements)[1].end), "{\"x\": \"]}\"}");
    // An empty container gives an empty list, which is distinct from the missing result for broken
    // text.
    EXPECT_EQ(scanner.members((*members)[1].valueBegin)->size(), 0u);
    EXPECT_EQ(JsonSpanScanner("[ ]").elements(0)->size(), 0u);
}

TEST(JsonSpanScanner, GivesNothingForCutOrTooDeepText)
{
    const std::string deepest =
        std::string(JsonSpanScanner::maxDepth, '[') + std::string(JsonSpanScanner::maxDepth, ']');
    // The end is one past the closing bracket, so for a single value filling the text it equals
    // the size. One more level gives npos.
    EXPECT_EQ(JsonSpanScanner(deepest).valueEnd(0), deepest.size());
    // Far deeper than any stack would take if the walk recursed.
    const std::string hostile = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    EXPECT_EQ(JsonSpanScanner(hostile).valueEnd(0), std::string::npos);
    EXPECT_EQ(JsonSpanScanner("[" + deepest + "]").valueEnd(0), std::string::npos);

    const char* cut[] = {"{\"a\": 1", "{\"a\" 1}", "{\"a\": \"1}", "{\"a\": 1 \"b\": 2}", "[1, 2", "{"};
    for (const char* text : cut) {
        const JsonSpanScanner scanner(text);
        // The first character picks the call that fits the container, so the refusal comes from
        // the damage and not from asking for the wrong kind, which the last two checks cover.
        EXPECT_FALSE(text[0] == '{' ? scanner.members(0).has_value() : scanner.elements(0).has_value())
            << text;
    }
    EXPECT_FALSE(JsonSpanScanner("[1]").members(0));
    EXPECT_FALSE(JsonSpanScanner("{}").elements(0));
}

} // namespace

} // namespace jsonSpanScannerTest
