// Rewriting a few top-level members of an agent's JSON file while every other byte stays.
#include "core/hooks/ConfigurationDocument.h"

#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentConfigFiles.h"

#include <gtest/gtest.h>

namespace configurationDocumentTest {

using namespace ferrolune;
using nlohmann::json;

namespace {

// The keys whose values replacing may change. A new value for any other key is ignored.
const std::set<std::string> owned{"hooks", "statusLine", "version"};

// Starts from the parsed object, so the result differs from the file in one member at most and
// every other member counts as unchanged.
json withMember(const ConfigurationDocument& document, const std::string& key, json value)
{
    json object = document.object();
    object[key] = std::move(value);
    return object;
}

struct Rewrite
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string input;
    std::string key;
    json value;
    std::string expected;
};

class ConfigurationDocumentRewrite : public ::testing::TestWithParam<Rewrite>
{};

TEST_P(ConfigurationDocumentRewrite, GivesExactBytes)
{
    const ConfigurationDocument document(GetParam().input);
    EXPECT_EQ(document.replacing(withMember(document, GetParam().key, GetParam().value), owned),
              GetParam().expected);
}

// json::array makes the list explicit, since nlohmann reads a brace list of string-keyed pairs as
// an object.
const json hooks = {{"Stop", json::array({{{"command", "a/b"}}})}};

// Indentation follows the file: four spaces, a tab, or two spaces when the file is on one line. In
// FourSpaces the line feed after "x" belongs to the kept bytes, so the new comma lands on a line
// of its own. In UnchangedValueKeepsItsSpelling the values are equal although their keys are in
// another order, so the old text stays and only a line feed is added before the last brace.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationDocumentRewrite,
    ::testing::Values(Rewrite{"EmptyFileGainsHooks", "{}\n", "hooks", hooks,
                              "{\n  \"hooks\": {\n    \"Stop\": [\n      {\n        \"command\": \"a/b\"\n   "
                              "   }\n    ]\n  }\n}\n"},
                      Rewrite{"FourSpaces", "{\n    \"model\": \"x\"\n}", "hooks", json::object({{"A", 1}}),
                              "{\n    \"model\": \"x\"\n,\n    \"hooks\": {\n        \"A\": 1\n    }\n}"},
                      Rewrite{"Tabs", "{\n\t\"model\": \"x\",\n\t\"hooks\": {}\n}\n", "hooks",
                              json::object({{"A", 1}}),
                              "{\n\t\"model\": \"x\",\n\t\"hooks\": {\n\t\t\"A\": 1\n\t}\n}\n"},
                      Rewrite{"OneLineTakesTwoSpaces", "{\"model\":\"x\",\"hooks\":{}}", "hooks",
                              json::object({{"A", 1}}), "{\"model\":\"x\",\"hooks\":{\n    \"A\": 1\n  }\n}"},
                      Rewrite{"UnchangedValueKeepsItsSpelling",
                              "{\"statusLine\" : { \"type\":\"command\" , \"command\":\"x\"} }", "statusLine",
                              json::object({{"command", "x"}, {"type", "command"}}),
                              "{\"statusLine\" : { \"type\":\"command\" , \"command\":\"x\"} \n}"},
                      Rewrite{"UntouchedMembersKeepNumberFormsAndEscapes",
                              "{\n  \"n\": 1.50e2,\n  \"s\": \"\\u00e9\\/\",\n  \"version\": 2\n}\n",
                              "version", 1,
                              "{\n  \"n\": 1.50e2,\n  \"s\": \"\\u00e9\\/\",\n  \"version\": 1\n}\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// A member missing from the object goes together with its comma. This is not limited to the key
// set: the second call also drops "a", which is not in owned. Both calls start from the same
// bytes, as replacing leaves the document unchanged.
TEST(ConfigurationDocument, DropsMembersMissingFromTheObject)
{
    const ConfigurationDocument document("{\n  \"a\": 1,\n  \"hooks\": {}\n}\n");
    json object = document.object();
    object.erase("hooks");
    EXPECT_EQ(document.replacing(object, owned), "{\n  \"a\": 1\n}\n");
    EXPECT_EQ(document.replacing(json::object(), owned), "{}\n");
}

TEST(ConfigurationDocument, KeepsMembersOutsideTheKeySet)
{
    // "model" is not in owned, so the new value "y" is dropped and "x" stays.
    const ConfigurationDocument document("{ \"model\" : \"x\" }");
    // A line feed always comes before the closing brace of a rewritten file.
    EXPECT_EQ(document.replacing(withMember(document, "model", "y"), owned), "{ \"model\" : \"x\" \n}");
}

TEST(ConfigurationDocument, MatchesKeysByTheirDecodedForm)
{
    const ConfigurationDocument document("{\"hoo\\u006bs\": {}}");
    ASSERT_EQ(document.members().size(), 1u);
    EXPECT_EQ(document.members()[0].key, "hooks");
    EXPECT_EQ(document.replacing(withMember(document, "hooks", json::object({{"A", 1}})), owned),
              "{\"hoo\\u006bs\": {\n    \"A\": 1\n  }\n}");
}

// Counts the objects themselves: nested(1) is {} and nested(3) is {"a":{"a":{}}}.
std::string nested(int depth)
{
    std::string text;
    for (int level = 1; level < depth; ++level)
        text += "{\"a\":";
    text += "{}";
    for (int level = 1; level < depth; ++level)
        text += "}";
    return text;
}

// Gives exactly size bytes: six to open, two to close and the rest filled with x, so ofSize(10)
// holds two. The size must be at least 8, or the unsigned subtraction wraps around.
std::string ofSize(std::size_t size)
{
    std::string text = "{\"a\":\"";
    text += std::string(size - text.size() - 2, 'x');
    return text + "\"}";
}

// The largest input still accepted: 63 levels and exactly sizeLimit bytes. The next test refuses
// one more of each.
TEST(ConfigurationDocument, ReadsAtTheLimits)
{
    EXPECT_NO_THROW(ConfigurationDocument(nested(63)));
    EXPECT_NO_THROW(ConfigurationDocument(ofSize(AgentConfigFiles::sizeLimit)));
    EXPECT_NO_THROW(ConfigurationDocument(" \t\r\n{} \n"));
}

TEST(ConfigurationDocument, RefusesWhatItCannotKeep)
{
    // A plain nlohmann parse would keep the last of two equal keys and skip a byte-order mark, and
    // a rewrite would then lose bytes, so both must be refused. Arrays count towards the depth as
    // objects do.
    const std::pair<const char*, std::string> cases[] = {
        {"duplicate at top", "{\"a\":1,\"a\":2}"},
        {"duplicate at depth", "{\"a\":[{\"b\":{\"c\":1,\"c\":1}}]}"},
        {"trailing bytes", "{} x"},
        {"second object", "{}{}"},
        {"byte-order mark", "\xEF\xBB\xBF{}"},
        {"top-level array", "[]"},
        {"comment", "{// no\n}"},
        {"unterminated", "{\"a\":\"b"},
        {"not json", "{\"a\":tru}"},
        {"too deep", nested(64)},
        {"too deep in arrays", "{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}"},
        {"too large", ofSize(AgentConfigFiles::sizeLimit + 1)},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        try {
            ConfigurationDocument document(bytes);
            // Reached only if the constructor returns. An exception of another type passes the
            // handler and fails the test as well.
            ADD_FAILURE() << name << " was read";
        } catch (const AgentConfigError& error) {
            EXPECT_EQ(error.reason(), AgentConfigErrorCase::invalidConfiguration) << name;
        }
    }
}

} // namespace

} // namespace configurationDocumentTest
