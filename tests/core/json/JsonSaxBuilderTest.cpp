/*
 * Pins the library release, then feeds parseJson small documents and compares the result with
 * Json::parse, with the number text that was put in, or with the depth it accepts.
 */
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonText.h"

#include <gtest/gtest.h>
#include <string>

namespace jsonSaxBuilderTest {

using namespace ferrolune;

namespace {

// parseJson builds its DOM with a class from nlohmann's detail namespace, which any release
// may change. These cases hold what it relies on from that builder.

TEST(JsonSaxBuilderTest, LibraryIsTheReleaseTheBuilderWasCheckedAgainst)
{
    const std::string release = std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + '.' +
                                std::to_string(NLOHMANN_JSON_VERSION_MINOR) + '.' +
                                std::to_string(NLOHMANN_JSON_VERSION_PATCH);
    EXPECT_EQ(release, "3.11.2")
        << "nlohmann/json changed: check the builder in JsonText.cpp against this release's "
           "detail::json_sax_dom_parser and run these tests before accepting the new release here";
}

TEST(JsonSaxBuilderTest, NumberTextsLandWhereTheirNumbersStood)
{
    // The 23 decimals are more than a double can hold, so the checks pass only if the written text
    // was kept beside the tree position it belongs to: array element, nested member, last member
    // and bare root.
    const std::string exact = "0.12345678901234567890123";
    const Json document = parseJson(R"({"a":[)" + exact + R"(,{"b":)" + exact + R"(}],"c":)" + exact + "}");
    EXPECT_EQ(jsonNumberText(document.at("a").at(0)), exact);
    EXPECT_EQ(jsonNumberText(document.at("a").at(1).at("b")), exact);
    EXPECT_EQ(jsonNumberText(document.at("c")), exact);
    EXPECT_EQ(jsonNumberText(parseJson(exact)), exact);
    EXPECT_EQ(document.at("a").size(), 2u);
}

TEST(JsonSaxBuilderTest, BuildsEveryKindOfValue)
{
    const Json document =
        parseJson(R"([null,true,false,-7,18446744073709551615,2.5,"s\u00e9",[],{},{"k":[{}]}])");
    EXPECT_EQ(document,
              Json::parse(R"([null,true,false,-7,18446744073709551615,2.5,"s\u00e9",[],{},{"k":[{}]}])"));
    // Library equality compares numbers across their types, so the kinds need checks of their own.
    // The fourth value is 2^64 - 1, which fits no signed 64-bit integer.
    EXPECT_TRUE(document.at(3).is_number_integer());
    EXPECT_TRUE(document.at(4).is_number_unsigned());
}

TEST(JsonSaxBuilderTest, ALaterDuplicateKeyReplacesTheEarlierOne)
{
    EXPECT_EQ(parseJson(R"({"a":1,"b":2,"a":{"c":3}})"), Json::parse(R"({"b":2,"a":{"c":3}})"));
}

TEST(JsonSaxBuilderTest, DepthCountsObjectsAndArraysTogether)
{
    std::string open;
    std::string close;
    // Each turn opens an object and an array, so 256 turns nest 512 containers. The extra "[]"
    // below makes a 513th, which must be refused.
    for (int level = 0; level < 256; ++level) {
        open += R"({"k":[)";
        close.insert(0, "]}");
    }
    EXPECT_NO_THROW(parseJson(open + close));
    EXPECT_THROW(parseJson(open + "[]" + close), JsonDecodeError);
}

} // namespace

} // namespace jsonSaxBuilderTest
