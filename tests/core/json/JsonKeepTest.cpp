/*
 * Checks a parser that builds only chosen parts of a JSON document while still judging the whole
 * text. Plain parseJson is the reference for what is accepted, and its dumped document is the
 * reference for what a full or text-holding keep returns. The other tests build a tree of wanted
 * members and elements, parse with it and compare the dump of the result. They go on to arrays cut
 * short by a predicate or a cap, and to arrays whose elements go to callbacks instead of the
 * document.
 */
#include "core/json/JsonKeep.h"

#include "core/json/JsonDecodeError.h"
#include "core/json/JsonLimits.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace jsonKeepTest {

using namespace ferrolune;

namespace {

// The document as text, or nothing when the text is refused.
template <typename Parse> std::optional<std::string> outcome(const Parse& parse)
{
    try {
        return dumpJson(parse());
    } catch (const JsonDecodeError& error) {
        // A refusal must also be of the malformed kind; this is checked here, so the callers need
        // only compare the results.
        EXPECT_EQ(error.kind(), JsonDecodeError::Kind::malformed);
        return std::nullopt;
    }
}

TEST(JsonKeepTest, JudgesEveryTextAsParseJsonDoes)
{
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The std::string with a length holds a NUL inside its 11 characters: 9 of valid JSON, the NUL
    // and a brace. Several faults lie under keys that a keep leaves out, such as the [}] under
    // "y", because skipped text has to be judged as strictly as kept text.
    const std::string texts[] = {
        "",
        "{",
        R"({"a":1,})",
        "// note\n{}",
        "{\"a\":\"\xff\"}",
        "[1] [2]",
        "1e400",
        std::string("{\"s\":\"a\"}\0{", 11),
        R"({"a":"\ud800"})",
        R"({"a":"\udc00x"})",
        R"({"a":"\ud83d\ude00","b":0.12345678901234567890123,"c":1e-400,"d":-0,"e":[true,null]})",
        R"({"a":1,"a":{"b":2}})",
        // Four levels around the nested ones: the deepest parseJson takes, and one more.
        R"({"x":[{},{"y":[)" + nested(JsonLimits::depth - 4) + "]}]}",
        R"({"x":[{},{"y":[)" + nested(JsonLimits::depth - 3) + "]}]}",
        R"({"x":[{},{"y":[}]}]})",
        "  {\"a\" : [ 1 , 2 ] }  \n",
        "\"text\"",
        "12.5",
    };
    JsonKeep some;
    // Keeps "a" and, in the array "x", the "y" of each element, so that faults fall both inside
    // and outside the kept parts.
    some.member("a").member("x", JsonKeep().elements(JsonKeep().member("y")));
    // The members left out are held as their text, which reads back as the values they were.
    JsonKeep asText;
    asText.member("z").othersAsText();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        const auto expected = outcome([&text] { return parseJson(text); });
        EXPECT_EQ(outcome([&text] { return JsonKeep::all().parse(text); }), expected);
        // Keeping nothing gives a different document, so only acceptance can be compared here and
        // on the next line.
        EXPECT_EQ(outcome([&text] { return JsonKeep().parse(text); }).has_value(), expected.has_value());
        EXPECT_EQ(outcome([&text, &some] { return some.parse(text); }).has_value(), expected.has_value());
        const auto kept = outcome([&text, &asText] { return asText.parse(text); });
        // Fatal, because expected is dereferenced below whenever kept has a value.
        ASSERT_EQ(kept.has_value(), expected.has_value());
        if (kept) {
            // Parsed once more before comparing, which turns the members held as text back into
            // ordinary values.
            EXPECT_EQ(dumpJson(parseJson(*kept)), *expected);
        }
    }
}

TEST(JsonKeepTest, HoldsOnlyWhatIsAskedFor)
{
    JsonKeep part;
    part.member("type").member("text");
    JsonKeep line;
    // A nested keep describes the value below its key, so this reaches payload, then content, then
    // "type" and "text" of each element.
    line.member("type").member("payload", JsonKeep().member("content", JsonKeep().elements(part)));
    // A value that is wanted but not described further keeps scalars whole and containers empty:
    // {"deep":[1,2]} under "type" becomes {}. Likewise an array where an object was described
    // becomes []. Expected texts list keys in sorted order, as the dump writes them, so "payload"
    // comes before "type" whatever the input order.
    const struct
    {
        const char* name;
        JsonKeep keep;
        std::string text;
        std::string expected;
    } cases[] = {
        {"members left out", line, R"({"type":"m","big":[{},{},{"a":1}],"payload":{"id":1,"content":[]}})",
         R"({"payload":{"content":[]},"type":"m"})"},
        {"elements and their members", line,
         R"({"payload":{"content":[{"type":"t","text":"x","image":[1]},{},7]}})",
         R"({"payload":{"content":[{"text":"x","type":"t"},{},7]}})"},
        {"a value of another kind keeps its kind only", line,
         R"({"type":{"deep":[1,2]},"payload":[{"content":[]}]})", R"({"payload":[],"type":{}})"},
        {"the last of repeated keys", line, R"({"type":[1],"payload":{},"type":"last"})",
         R"({"payload":{},"type":"last"})"},
        {"a scalar root", line, "12.5", "12.5"},
        {"exact number texts", JsonKeep().member("n"), R"({"n":0.12345678901234567890123,"m":1})",
         R"({"n":0.12345678901234567890123})"},
        {"everything", JsonKeep::all(), R"({"a":[{"b":[1]}],"c":"d"})", R"({"a":[{"b":[1]}],"c":"d"})"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(dumpJson(test.keep.parse(test.text)), test.expected);
    }
}

// The array ends with the first element the predicate refuses, and that element is kept so a
// caller can see it. The cap limits only the accepted ones.
TEST(JsonKeepTest, ElementsStopAfterTheFirstRefusedOrPastTheCap)
{
    const auto isNumber = [](const Json& value) { return value.is_number(); };
    const struct
    {
        const char* name;
        // The number of accepted elements to keep; SIZE_MAX means no limit in practice.
        std::size_t cap;
        std::string text;
        std::string expected;
    } cases[] = {
        {"all valid", SIZE_MAX, R"({"a":[1,2,3]})", R"({"a":[1,2,3]})"},
        {"up to the first refused", SIZE_MAX, R"({"a":[1,{},2,"x",3]})", R"({"a":[1,{}]})"},
        {"past the cap", 2, R"({"a":[1,2,3,4]})", R"({"a":[1,2]})"},
        {"a refused one past the cap is kept", 2, R"({"a":[1,2,3,[5],6]})", R"({"a":[1,2,[]]})"},
        {"each array counts anew", 1, R"({"a":["x",1],"a":[1,2]})", R"({"a":[1]})"},
        {"a refused one in an earlier array does not count", SIZE_MAX, R"({"a":[{}],"a":[1,2]})",
         R"({"a":[1,2]})"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        JsonKeep keep;
        keep.member("a", JsonKeep().elementsUntilRefused({}, isNumber, test.cap));
        EXPECT_EQ(dumpJson(keep.parse(test.text)), test.expected);
    }

    // Elements of nested arrays are judged as they complete, before their container.
    JsonKeep rows;
    // The first row's cells are cut at "x" to two before the row is judged, so the row passes the
    // test for fewer than 3. Judged with all three cells it would have been refused. The second
    // row has 3, so it is kept as the refused one and the third is dropped.
    rows.member("rows", JsonKeep().elementsUntilRefused(
                            JsonKeep().member("cells", JsonKeep().elementsUntilRefused({}, isNumber)),
                            [](const Json& row) { return row.value("cells", Json::array()).size() < 3; }));
    EXPECT_EQ(dumpJson(rows.parse(R"({"rows":[{"cells":[1,"x",2]},{"cells":[1,2,3]},{"cells":[]}]})")),
              R"({"rows":[{"cells":[1,"x"]},{"cells":[1,2,3]}]})");
}

TEST(JsonKeepTest, FoldedElementsAreHandedOverAndNotKept)
{
    // Each array begun, then each element as it completes: inner arrays fold before the element
    // that holds them.
    std::vector<std::string> seen;
    // The callbacks hold a reference to seen, so it has to outlive this keep and those it is put
    // into.
    JsonKeep cells = JsonKeep().elementsFolded(
        {}, [&seen] { seen.emplace_back("cells"); },
        [&seen](const Json& cell) { seen.push_back(dumpJson(cell)); });
    JsonKeep row;
    // The keep for cells is placed inside the one for a row, so an inner array is folded while its
    // row is still being read.
    row.member("id").member("cells", cells);
    JsonKeep keep;
    keep.member("rows", JsonKeep().elementsFolded(
                            std::move(row), [&seen] { seen.emplace_back("rows"); },
                            [&seen](const Json& value) { seen.push_back("row " + dumpJson(value)); }));
    const Json document =
        keep.parse(R"({"rows":[{"id":1,"cells":[1,[2]],"x":[3]},7,{"cells":"c"}],"rows":[],"other":[1]})");
    // A folded array stays in the document but empty, and "other" was never asked for.
    EXPECT_EQ(dumpJson(document), R"({"rows":[]})");
    // The inner [2] arrives as [] because its own elements were not asked for. In the third row
    // cells is a string, so no array begins and the string stays in the row. The second "rows" key
    // starts its array anew, which gives the last entry although it has no elements.
    const std::vector<std::string> expected{
        "rows", "cells", "1", "[]", R"(row {"cells":[],"id":1})", "row 7", R"(row {"cells":"c"})", "rows"};
    EXPECT_EQ(seen, expected);
    // Comes after the comparison of seen, since this parse runs the same callbacks.
    EXPECT_THROW(keep.parse(R"({"rows":[{"cells":[1,}]})"), JsonDecodeError);
}

} // namespace

} // namespace jsonKeepTest
