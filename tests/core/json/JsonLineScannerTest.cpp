/*
 * Checks a scanner that pulls chosen fields out of a JSON line without building the document,
 * while accepting exactly the texts parseJson accepts. A large table of texts runs through it
 * twice with other text in between, and the result is compared with parseJson's reading. Further
 * tests read values by the position of their path in the list given to the constructor. They also
 * cover fields forgotten between scans, buffers of many lines and the text parts of a content
 * array. Results belong to the latest scan, so each test reads them before it scans again.
 */
#include "core/json/JsonLineScanner.h"

#include "core/json/JsonLimits.h"
#include "tests/core/json/JsonScanAgreement.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace jsonLineScannerTest {

using namespace ferrolune;
using namespace std::string_literals;

namespace {

// Tests name a field by its position here: 0 is type, 2 is input_tokens, 3 is a, 4 and 5 are its b
// and c, 6 is n and 7 is s. New paths belong at the end, or those numbers shift. "a" is listed
// beside paths that lead through it, so a value can be a field and a parent at once.
const std::vector<JsonFieldPath> fields{
    {"type"},
    {"message", "id"},
    {"message", "usage", "input_tokens"},
    {"a"},
    {"a", "b"},
    {"a", "c"},
    {"n"},
    {"s"},
    {"b"},
    {""},
    {"é"},
};

// Even levels open an object with the key "a" and odd ones an array, so nested(2) is {"a":[]}. An
// even depth ends in an empty array.
std::string nested(std::size_t depth)
{
    std::string text;
    for (std::size_t level = 0; level < depth; ++level)
        text += level % 2 ? "[" : "{\"a\":";
    for (std::size_t level = depth; level-- > 0;)
        text += level % 2 ? "]" : "}";
    return text;
}

// The start of a line with a long array before its fields.
std::string longContent()
{
    std::string text = R"({"message":{"content":[)";
    // Each item is 10 bytes, so the array takes about 1,000,000 bytes. The "n" inside the items
    // lies deeper than the path for "n" and must not be read as that field.
    for (int item = 0; item < 100000; ++item)
        text += R"({"n":1.5},)";
    // The plain 0 follows the last comma, so a caller can close the array at once; left as it is,
    // the text is a truncated line.
    return text + "0";
}

struct Case
{
    std::string text;
    // Whether the text is to be accepted, whichever of the fields it holds.
    bool valid;
};

void PrintTo(const Case& input, std::ostream* out)
{
    *out << ::testing::PrintToString(input.text.substr(0, 80)) << (input.text.size() > 80 ? "..." : "");
}

// A number is refused when it overflows a double and taken when it underflows. What counts is the
// value, not the exponent: 0. with 400 zeros, then 1e400, is 0.1, and 0.0001e310 is 1e306, while 1
// with 309 zeros is too large. Texts with a NUL need the s suffix to keep what follows it, and the
// 3 after 12\0 is a separate literal because \03 would be read as one octal escape.
const std::vector<Case> cases{
    // Lines as agents write them, and other roots.
    {R"({"type":"assistant","message":{"id":"m1","usage":{"input_tokens":12,"output_tokens":3}}})", true},
    {R"({"type":"user","message":"plain"})", true},
    {R"({"message":{"usage":{"input_tokens":[1]}},"type":null})", true},
    {"1", true},
    {R"("x")", true},
    {"true", true},
    {"null", true},
    {"[1,{\"a\":2}]", true},
    {"{}", true},
    {"x", false},
    {"tru", false},
    {"truex", false},
    {"nul", false},
    {"1 2", false},
    {R"("a" "b")", false},
    // Whitespace, line ends and byte order marks.
    {"  {\"a\":1}  ", true},
    {"{\"a\":1}\r", true},
    {"\t{}\n", true},
    {"", false},
    {"   ", false},
    {"\r", false},
    {"\xEF\xBB\xBF{\"a\":1}", true},
    {"\xEF\xBB\xBF", false},
    {"\xEF\xBB\xBF\xEF\xBB\xBF{}", false},
    {"\xEF\xBB{}", false},
    {" \xEF\xBB\xBF{}", false},
    // Repeated keys: the last one replaces the whole earlier value.
    {R"({"a":{"b":1},"a":{"c":2}})", true},
    {R"({"a":1,"a":"x"})", true},
    {R"({"a":{"b":1},"a":5})", true},
    {R"({"a":{"b":1,"b":{"x":0}},"n":1,"n":2})", true},
    {R"({"\u0061":{"\u0062":true}})", true},
    // Keys and strings read without unescaping, next to ones that need it.
    {R"({"typ\u0065":"a","type":"b","t\u0079pe":"c"})", true},
    {R"({"a_key_of_more_than_sixteen_bytes":1,"a_key_of_more_than_sixteen\u0020bytes":2,"a":3})", true},
    {R"({"a_key_of_more_than_sixteen_bytes\q":1})", false},
    // Plain keys and strings before the first escape of the text, escaped ones after it.
    {R"({"s":"plain","a":{"b":"x"},"typ\u0065":"y\u0021","n":1})", true},
    {R"({"s":"plain","a":{"b":"x"},"type":"y\q"})", false},
    {R"({"s":"plain","a":{"b":"x"},"t\ype":"y"})", false},
    {R"({"s":"x":3}})", false},
    {R"({"a":{"b":"x":1}}})", false},
    {R"(["x":1]])", false},
    {R"( { "s" : "x" , "type" : "y\"z" , "a" : { "b" : "\\" } } )", true},
    {R"({"":1,"é":false,"\u00e9":true})", true},
    // Keys with an escaped quote or a colon, and whitespace or text before the colon.
    {"{\"type\\\"\":\"a\",\"type\"\t \r\n:\"b\",\"a:\" :{\"b\":1},\"s\\\\\":\"x\",\"n\":2}", true},
    {R"({"type" x:"b"})", false},
    {R"({"type"::"b"})", false},
    {R"({"type":"b" :"c"})", false},
    // Numbers.
    {R"({"n":-0})", true},
    {R"({"n":-0.0})", true},
    {R"({"n":0.1})", true},
    {R"({"n":1E+2})", true},
    {R"({"n":-12.5e-3})", true},
    {R"({"n":0})", true},
    {R"({"n":00})", false},
    {R"({"n":999999999999999})", true},
    {R"({"n":123456789.5})", true},
    {R"({"n":12345678e1})", true},
    {R"({"n":1234567890123.5})", true},
    {R"({"n":9999999999999999})", true},
    {R"({"n":9007199254740993})", true},
    {R"({"n":18446744073709551615})", true},
    {R"({"n":18446744073709551616})", true},
    {R"({"n":-9223372036854775809})", true},
    {R"({"n":123456789012345678901234567890})", true},
    {R"({"n":0.12345678901234567890123})", true},
    {R"({"n":1e308})", true},
    {R"({"n":1.7976931348623157e308})", true},
    {R"({"n":1.7976931348623159e308})", false},
    {R"({"n":-1.8e308})", false},
    {R"({"n":1e309})", false},
    {R"({"n":1e999999})", false},
    {R"({"n":1e-400})", true},
    {R"({"n":-1e-999999999999999999999})", true},
    {R"({"n":0e999999999})", true},
    {R"({"n":4.9e-324})", true},
    {"{\"n\":1" + std::string(308, '0') + "}", true},
    {"{\"n\":1" + std::string(309, '0') + "}", false},
    {"{\"n\":0." + std::string(400, '0') + "1e400}", true},
    {"{\"n\":0.0001e310}", true},
    {R"({"n":01})", false},
    {R"({"n":1.})", false},
    {R"({"n":.5})", false},
    {R"({"n":-})", false},
    {R"({"n":+1})", false},
    {R"({"n":1e})", false},
    {R"({"n":1e+})", false},
    {R"({"n":0x1})", false},
    {R"({"n":NaN})", false},
    {R"({"n":-Infinity})", false},
    {"[1x]", false},
    {"[1\"a\"]", false},
    // Strings and their escapes.
    {R"({"s":"é\n\"\\\/\b\f\r\t"})", true},
    {R"({"s":"\ud83d\ude00"})", true},
    {R"({"s":"\u0000"})", true},
    {"{\"s\":\"\x7f\"}", true},
    {"{\"s\":\"a\x01\"}", false},
    {"{\"s\":\"a\tb\"}", false},
    {"{\"s\":\"\xff\"}", false},
    {"{\"s\":\"\xc0\xaf\"}", false},
    {"{\"s\":\"\xed\xa0\x80\"}", false},
    {"{\"s\":\"\xf4\x90\x80\x80\"}", false},
    {"{\"s\":\"\xe2\x82\"}", false},
    {"{\"\xff\":1}", false},
    {R"({"s":"\ud800"})", false},
    {R"({"s":"\udc00"})", false},
    {R"({"s":"\ud800\u0041"})", false},
    {R"({"s":"\ud800x"})", false},
    {R"({"s":"\x"})", false},
    {R"({"s":"\u12"})", false},
    {R"({"s":"\u12G4"})", false},
    {R"({"\ud800":1})", false},
    // A raw NUL byte is never JSON text, wherever it stands.
    {"{\"s\":\"a\"}\0"s, false},
    {"{\"s\":\"a\"} \0{{"s, false},
    {"{\"s\":\"a\"}\0anything"s, false},
    {"\0{}"s, false},
    {"[1\0]"s, false},
    {"{\"n\":12\0"s + "3}", false},
    {"{\"s\":\"a\0b\"}"s, false},
    // Broken structure, comments, truncated lines.
    {"{", false},
    {R"({"a":1,})", false},
    {"[1,]", false},
    {"[,1]", false},
    {R"({"a" 1})", false},
    {"{a:1}", false},
    {"{'a':1}", false},
    {"// c\n{}", false},
    {"/* c */{}", false},
    {R"({"a":1}})", false},
    {"[1]]", false},
    {R"({"a":[1}})", false},
    {"[1] [2]", false},
    {R"({"type":"assistant","message":{"content":[{"text":"hal)", false},
    {R"({"type":"assistant","message":{"id":"m)", false},
    // Nesting: parseJson takes JsonLimits::depth levels and no more.
    {nested(JsonLimits::depth), true},
    {nested(JsonLimits::depth + 1), false},
    {std::string(JsonLimits::depth, '[') + std::string(JsonLimits::depth, ']'), true},
    {std::string(JsonLimits::depth + 1, '[') + std::string(JsonLimits::depth + 1, ']'), false},
    {std::string(100000, '['), false},
    // A long line whose fields follow a large value.
    {R"({"s":")" + std::string(1 << 20, 'x') + R"(","type":"user","n":2})", true},
    {longContent() + R"(],"id":"m2"}})", true},
    {longContent(), false},
};

class JsonLineScannerAgreement : public ::testing::TestWithParam<Case>
{};

TEST_P(JsonLineScannerAgreement, JudgesAndReadsAsParseJson)
{
    JsonLineScanner scanner(fields);
    const Case& input = GetParam();
    // Checked against the table's own verdict, so an error shared by the scanner and its reference
    // would still show.
    EXPECT_EQ(scanner.scan(input.text).has_value(), input.valid);
    // Scanned a second time on the same parser, after a different text.
    scanner.scan(R"({"type":"other","a":{"b":"stale"},"n":7})");
    // Gives a description of the first difference it reports or nullopt, so a failure prints what
    // disagrees.
    EXPECT_EQ(scanDisagreement(scanner, fields, input.text), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonLineScannerAgreement, ::testing::ValuesIn(cases));

TEST(JsonLineScannerTest, ReadsTheFieldsOfALine)
{
    JsonLineScanner scanner(fields);
    // A scan answers with the kind of the root value, which is why an object is expected here and
    // not merely success.
    ASSERT_EQ(scanner.scan(R"({"type":"assistant","message":{"id":"m\u00e9","usage":{"input_tokens":12e0}},)"
                           R"("a":{"b":true,"c":null},"n":0.1000})"),
              JsonKind::object);
    EXPECT_EQ(scanner.string(0), "assistant");
    EXPECT_EQ(scanner.string(1), "mé");
    EXPECT_EQ(scanner.number(2), 12.0);
    // The spelling of the source is kept beside the value: 12e0 here and 0.1000 below, neither of
    // them normalized.
    EXPECT_EQ(scanner.numberText(2), "12e0");
    // The object itself is reported at 3 while its members are found at 4 and 5.
    EXPECT_EQ(scanner.kind(3), JsonKind::object);
    EXPECT_EQ(scanner.boolean(4), true);
    // A null is a field that is present, unlike "s" below, which the line does not have.
    EXPECT_EQ(scanner.kind(5), JsonKind::null);
    EXPECT_EQ(scanner.numberText(6), "0.1000");
    EXPECT_FALSE(scanner.contains(7));
    // A field of another kind is present but not read as the asked one.
    EXPECT_EQ(scanner.number(0), std::nullopt);
    EXPECT_EQ(scanner.string(6), std::nullopt);
}

TEST(JsonLineScannerTest, ReadsPlainWholesOfEveryLengthAsIntegers)
{
    JsonLineScanner scanner(fields);
    // Sixteen digits, one more than the longest number read as an integer, so the last round tests
    // the step beyond.
    const std::string digits = "9876543210987654";
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        // A prefix of the digits, so every length from 1 to 16 is tried: "9", "98", "987" and so
        // on.
        const std::string number = digits.substr(0, length);
        // Digits follow that are not the number's.
        ASSERT_TRUE(scanner.scan(R"({"n":)" + number + R"(,"s":"12345678"})")) << number;
        // At 15 digits 987654321098765 is an integer; at 16 there is none, though the double below
        // is still read.
        const std::optional<std::int64_t> whole =
            length <= 15 ? std::optional(std::stoll(number)) : std::nullopt;
        EXPECT_EQ(scanner.integer(6), whole) << number;
        EXPECT_EQ(scanner.number(6), std::stod(number)) << number;
    }
    // Only plain digits count as an integer. A sign, a fraction or an exponent gives none even
    // when the value is whole, as with 1.0 and 1e2.
    for (const std::string other : {"0", "-1", "1.0", "1e2", "100000000"}) {
        ASSERT_TRUE(scanner.scan(R"({"n":)" + other + "}")) << other;
        EXPECT_EQ(scanner.integer(6),
                  other == "0" || other == "100000000" ? std::optional(std::stoll(other)) : std::nullopt)
            << other;
        EXPECT_EQ(scanner.number(6), std::stod(other)) << other;
    }
    // The last text had no "type", so an absent field gives nullopt too.
    EXPECT_EQ(scanner.integer(0), std::nullopt);
}

TEST(JsonLineScannerTest, ForgetsTheFieldsOfTheTextBefore)
{
    JsonLineScanner scanner(fields);
    ASSERT_TRUE(scanner.scan(R"({"type":"user","a":{"b":1}})"));
    // The second line has no "type", and its "a" is a number, so neither the old type nor the old
    // a.b may still be found.
    ASSERT_TRUE(scanner.scan(R"({"a":2})"));
    EXPECT_FALSE(scanner.contains(0));
    EXPECT_FALSE(scanner.contains(4));
    // A refused text has no fields, even those read before the fault.
    EXPECT_FALSE(scanner.scan(R"({"type":"user","a":)"));
    EXPECT_FALSE(scanner.contains(0));
}

TEST(JsonLineScannerTest, ScansEachLineOfABuffer)
{
    JsonLineScanner scanner({{"type"}});
    // Line and field are copied into strings inside the callback, because the scanner holds only
    // the fields of the line it is on.
    std::vector<std::pair<std::string, std::optional<std::string>>> seen;
    // Lines end at \n alone, so the \r stays in the first one, where it counts as whitespace. The
    // empty line is handed over too, with no root, and so is the last line although no \n ends it.
    scanner.scanLines("{\"type\":\"a\"}\r\n\nx\n{\"type\":\n{\"type\":\"b\"}", [&](auto line, auto root) {
        // One bad line does not stop the scan, and each is judged as it would be alone.
        EXPECT_EQ(root.has_value(), acceptsJson(line));
        const auto type = scanner.string(0);
        seen.emplace_back(line, type ? std::optional<std::string>(*type) : std::nullopt);
    });
    // The cut-off {"type": shows no type, although an earlier line had one.
    const decltype(seen) expected{{"{\"type\":\"a\"}\r", "a"},
                                  {"", std::nullopt},
                                  {"x", std::nullopt},
                                  {"{\"type\":", std::nullopt},
                                  {"{\"type\":\"b\"}", "b"}};
    EXPECT_EQ(seen, expected);

    std::size_t lines = 0;
    // A final \n ends the line and starts no new empty one, so this counts one line and the empty
    // buffer below adds none.
    scanner.scanLines("{}\n", [&](auto, auto) { ++lines; });
    scanner.scanLines("", [&](auto, auto) { ++lines; });
    EXPECT_EQ(lines, 1u);
}

// The texts of a message's parts, read as parseJson's document reads them: every element of
// the content array that is an object with the string "type" "text" and a string "text".
TEST(JsonLineScannerTest, ReadsTheTextPartsOfAContentArray)
{
    // A plain reference for the scanner: it reads the finished document, where the last of
    // repeated keys has already won. Anything missing or of the wrong kind ends it with an empty
    // list, and parts that do not fit are passed over.
    const auto expectedParts = [](const std::string& text) {
        std::vector<std::string> parts;
        const Json document = parseJson(text);
        const auto message = document.find("message");
        if (message == document.end() || !message->is_object())
            return parts;
        const auto content = message->find("content");
        if (content == message->end() || !content->is_array())
            return parts;
        for (const Json& part : *content) {
            if (!part.is_object())
                continue;
            const auto type = part.find("type");
            const auto partText = part.find("text");
            // The checks run from left to right, so an iterator is compared with end before it is
            // dereferenced.
            if (type != part.end() && *type == "text" && partText != part.end() && partText->is_string())
                parts.push_back(partText->get<std::string>());
        }
        return parts;
    };
    // The first line gives "one" and "two", whatever the order of the keys in a part. Repeated
    // keys count by their last value: "first" then "last" gives "last", and a type of "text" then
    // "x" gives no part. The same holds for content itself, where a later string or empty array
    // discards the parts of the earlier one. Text in a nested array or in a content outside
    // message is not collected.
    const std::vector<std::string> lines{
        std::string(
            R"({"message":{"content":[{"type":"text","text":"one"},{"type":"image","source":{"data":"x"}},)") +
            R"({"text":"two","type":"text"}]}})",
        R"({"message":{"content":[{"type":"text","text":"Caf\u00e9 \"q\"\n"},{"t\u0065xt":"k","typ\u0065":"text"}]}})",
        R"({"message":{"content":[1,"text",null,[{"type":"text","text":"nested"}],{"type":"text"}]}})",
        R"({"message":{"content":[{"type":"text","text":"first","text":"last"},{"type":"text","type":"x","text":"n"}]}})",
        R"({"message":{"content":[{"type":"text","text":7},{"type":["text"],"text":"n"},{"type":"text","text":{"a":1}}]}})",
        R"({"message":{"content" : [ {"type" : "text" , "text" : "spaced" } ] }})",
        R"({"message":{"content":[{"type":"text","text":"old"}],"content":"now a string"}})",
        R"({"message":{"content":"a string","content":[{"type":"text","text":"now parts"}]}})",
        R"({"message":{"content":[{"type":"text","text":"old"}],"content":[]}})",
        R"({"message":{"content":{"type":"text","text":"an object"}}})",
        R"({"content":[{"type":"text","text":"elsewhere"}]})",
    };
    JsonLineScanner scanner({{"type"}, {"message", "content"}});
    // Asked for by the position of the path, and before the first scan; the setting stays on for
    // each later line.
    scanner.collectTextParts(1);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // The parts of the line before are never left behind.
        ASSERT_TRUE(scanner.scan(R"({"message":{"content":[{"type":"text","text":"stale"}]}})"));
        ASSERT_EQ(scanner.scan(line), JsonKind::object);
        // Copied into strings to compare by value and order with the reference.
        const std::vector<std::string> parts(scanner.textParts(1).begin(), scanner.textParts(1).end());
        EXPECT_EQ(parts, expectedParts(line));
        EXPECT_EQ(scanDisagreement(scanner, {{"type"}, {"message", "content"}}, line), std::nullopt);
    }
    // Parts are judged as every other value: a broken or too deep one refuses the line.
    for (const std::string& broken :
         {R"({"message":{"content":[{"type":"text","text":"a"},{"type":}]}})"s,
          R"({"message":{"content":[{"type":"text","text":"\x"}]}})"s,
          R"({"message":{"content":[{"type":"text","text":"a")"s,
          R"({"message":{"content":[{"type":"text","x":)"s + nested(JsonLimits::depth - 3) + "}]}}"}) {
        SCOPED_TRACE(broken.substr(0, 80));
        EXPECT_EQ(scanner.scan(broken), std::nullopt);
        // The good part "a" in the first text was complete before the fault, yet it must not be
        // reported.
        EXPECT_TRUE(scanner.textParts(1).empty());
        EXPECT_EQ(scanDisagreement(scanner, {{"type"}, {"message", "content"}}, broken), std::nullopt);
    }
    // A field not asked for its parts has none.
    JsonLineScanner plain(std::vector<JsonFieldPath>{{"message", "content"}});
    // The first line does hold parts, so an empty list here comes from not having asked for them.
    ASSERT_TRUE(plain.scan(lines.front()));
    EXPECT_TRUE(plain.textParts(0).empty());
    // The scanner has two paths, at 0 and 1, so 2 is the first position out of range.
    EXPECT_THROW(scanner.collectTextParts(2), std::invalid_argument);
}

TEST(JsonLineScannerTest, TryParseJsonGivesParseJsonsDocumentOrNothing)
{
    const std::string text = R"({"n":0.12345678901234567890123,"s":"\u00e9"})";
    // Equal documents, including the 23-digit fraction and the escaped é, where both sides must
    // keep the same value.
    EXPECT_EQ(tryParseJson(text), parseJson(text));
    EXPECT_EQ(tryParseJson("x"), std::nullopt);
    // Too deep is answered with nullopt like any other fault, so a caller needs no handler for it.
    EXPECT_EQ(tryParseJson(std::string(513, '[') + std::string(513, ']')), std::nullopt);
    // The string is 2 << 20, or 2,097,152, characters long, to reach beyond what small inputs
    // would exercise.
    const std::string large = R"({"s":")" + std::string(2 << 20, 'x') + R"("})";
    EXPECT_TRUE(acceptsJson(large));
    // One comma after the root is enough to refuse the text, so the check has to read on to the
    // very end even of a large input.
    EXPECT_FALSE(acceptsJson(large + ","));
}

} // namespace

} // namespace jsonLineScannerTest
