/*
 * Exercises parseJson, its unique-key variant and dumpJson together. Text goes in, is read as a
 * Json tree and is often written out again, so number text, strictness and layout are judged by
 * what a caller would see. Fragments made by jsonFromCompactText must be written exactly as the
 * parsed value would be, at whatever indent and depth.
 */
#include "core/json/JsonCoding.h"
#include "core/json/JsonLimits.h"
#include "core/json/JsonUniqueKeys.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace jsonTextTest {

using namespace ferrolune;

namespace {

TEST(JsonTextTest, KeepsTheTextOfNumbersADoubleWouldChange)
{
    const std::string text =
        R"({"exact":12.5,"long":0.12345678901234567890123,"huge":123456789012345678901234567890})";
    const Json document = parseJson(text);
    EXPECT_TRUE(document["exact"].is_number_float());
    // The 23 decimals exceed a double's precision and the 30-digit integer exceeds 64 bits, while
    // 12.5 is exact in binary and stays an ordinary float.
    EXPECT_EQ(jsonNumberText(document["long"]), "0.12345678901234567890123");
    EXPECT_TRUE(isJsonNumber(document["huge"]));
    // Members are written in key order, so "huge" comes before "long" although it was read after
    // it.
    EXPECT_EQ(dumpJson(document),
              R"({"exact":12.5,"huge":123456789012345678901234567890,"long":0.12345678901234567890123})");
}

TEST(JsonTextTest, RefusesWhatIsNotStrictJson)
{
    const std::string deep =
        std::string(JsonLimits::depth + 1, '[') + std::string(JsonLimits::depth + 1, ']');
    // The explicit lengths keep the zero bytes: 9 bytes of valid JSON, the zero and 8 more make
    // 18. Without the length the string would end at the zero and the case would be a valid
    // document.
    for (const std::string& text :
         {std::string(), std::string("{"), std::string("{\"a\":1,}"), std::string("// note\n{}"),
          std::string("{\"a\":\"\xff\"}"), std::string("[1] [2]"), std::string("NaN"), std::string("1e400"),
          std::string("{\"s\":\"a\"}\0anything", 18), std::string("\0", 1), deep}) {
        try {
            parseJson(text);
            ADD_FAILURE() << "accepted: " << text.substr(0, 40);
        } catch (const JsonDecodeError& error) {
            EXPECT_EQ(error.kind(), JsonDecodeError::Kind::malformed);
        }
    }
    EXPECT_NO_THROW(parseJson(std::string(JsonLimits::depth, '[') + std::string(JsonLimits::depth, ']')));
}

TEST(JsonTextTest, RefusesRepeatedKeysOnlyWhenAsked)
{
    EXPECT_EQ(parseJson(std::string(R"({"a":1,"a":2})"))["a"], 2);
    // The repeats sit at the root, around another member inside a nested object, and in the second
    // element of an array, so keys must be tracked per open object.
    for (const std::string& text :
         {std::string(R"({"a":1,"a":2})"), std::string(R"({"o":{"b":1,"c":{},"b":2}})"),
          std::string(R"([{"x":1},{"y":1,"y":1}])")}) {
        try {
            parseJsonUniqueKeys(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const JsonDecodeError& error) {
            EXPECT_EQ(error.kind(), JsonDecodeError::Kind::malformed);
        }
    }
    // The same key in different objects is no repeat.
    const Json siblings = parseJsonUniqueKeys(std::string(R"({"a":{"a":1},"b":[{"a":2},{"a":3}]})"));
    EXPECT_EQ(siblings["b"][1]["a"], 3);
}

TEST(JsonTextTest, PrettyOutputMatchesTheLibraryLayout)
{
    const Json document = parseJson(R"({"b":[1,{"c":"\/x"}],"a":{},"e":[]})");
    // The document has no number that a double would change, so the library's own dump is a fair
    // reference.
    EXPECT_EQ(dumpJson(document, 2), document.dump(2));
    EXPECT_EQ(dumpJson(document), document.dump());
}

TEST(JsonTextTest, CompactTextIsWrittenAsItsValue)
{
    // Strings holding commas, colons, brackets and escaped quotes show whether layout is added
    // only at real structure.
    const char* texts[] = {
        "{}",
        "[]",
        "\"a,b:{c}[d]\\\"\"",
        R"([{"a":[],"b":{},"c":[1,{"d":"\u0001\\\"],"}]},0.12345678901234567890123,null])",
        R"({"é":"ü","x":[[[]]],"y":[{}]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Json value = parseJson(std::string_view(text));
        // In the library's dump, -1 means one line and 0 means line breaks without indentation.
        for (const int indent : {-1, 0, 2, 4}) {
            SCOPED_TRACE(indent);
            const Json compact = jsonFromCompactText(dumpJson(value));
            EXPECT_EQ(dumpJson(compact, indent), dumpJson(value, indent));
            // Two levels down, the fragment's inner lines must be indented from where it stands
            // and not from column zero.
            EXPECT_EQ(dumpJson(Json::array({Json::object({{"k", compact}})}), indent),
                      dumpJson(Json::array({Json::object({{"k", value}})}), indent));
        }
    }
}

TEST(JsonTextTest, WritesNoMoreThanItsLimit)
{
    const Json document = Json::object({{"a", jsonFromCompactText(R"(["xyz",[1,2]])")}});
    const std::string full = dumpJson(document, 2);
    // The limit is inclusive: a text of exactly that length is still returned. Any smaller limit
    // gives nullopt instead of a shortened text.
    EXPECT_EQ(dumpJson(document, 2, full.size()), full);
    for (std::size_t limit = 0; limit < full.size(); ++limit)
        EXPECT_EQ(dumpJson(document, 2, limit), std::nullopt) << limit;
}

} // namespace

} // namespace jsonTextTest
