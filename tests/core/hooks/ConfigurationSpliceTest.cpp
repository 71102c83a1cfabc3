// Changing a few values of a JSON file by its byte ranges, and taking the change out again.
#include "core/hooks/ConfigurationSplice.h"

#include "core/hooks/ConfigurationDocument.h"

#include <functional>
#include <gtest/gtest.h>

namespace configurationSpliceTest {

using namespace ferrolune;
using nlohmann::json;

namespace {

using Change = std::function<void(ConfigurationSplice&)>;

// One change with its exact result. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct Splice
{
    const char* name;
    std::string input;
    Change change;
    std::string expected;
    // Takes the change out again: the input's bytes must come back.
    Change undo;
};

// The document is parsed only to find the indentation, so the text must be one that
// ConfigurationDocument accepts; otherwise this throws.
ConfigurationSplice spliceOf(const std::string& text)
{
    return ConfigurationSplice(text, ConfigurationDocument(text).indentation());
}

const json entry = {{"command", "a/é"}};

// A path names the container to change, and an empty path is the top-level object. New text copies
// the file's style: line endings, separators, colon spacing, and indentation or compact form.
const Splice splices[] = {
    {"AppendsWithTheSeparatorOfTheLastElement",
     "{\n  \"hooks\": {\n    \"Stop\": [\n      {\"command\": \"x\"},\n      {\"command\": \"y\"}\n    ]\n  "
     "}\n}\n",
     [](auto& splice) {
         // The comma, line feed and six spaces between the two old elements are repeated before
         // the new one.
         splice.appendElement({"hooks", "Stop"}, entry);
     },
     "{\n  \"hooks\": {\n    \"Stop\": [\n      {\"command\": \"x\"},\n      {\"command\": \"y\"},\n      {\n"
     "        \"command\": \"a/é\"\n      }\n    ]\n  }\n}\n",
     [](auto& splice) {
         // Two elements were there before, so the added one has index 2.
         splice.eraseElement({"hooks", "Stop"}, 2);
     }},
    {"KeepsCarriageReturns", "{\r\n\t\"hooks\": {\r\n\t\t\"Stop\": [{\"command\": \"x\"}]\r\n\t}\r\n}\r\n",
     [](auto& splice) {
         // A single element gives no separator to copy, so the new one follows a bare comma on the
         // same line. Its inner lines use the file's tabs and carriage returns.
         splice.appendElement({"hooks", "Stop"}, entry);
     },
     "{\r\n\t\"hooks\": {\r\n\t\t\"Stop\": [{\"command\": \"x\"},{\r\n\t\t\t\"command\": "
     "\"a/é\"\r\n\t\t}]\r\n\t}\r\n}\r\n",
     [](auto& splice) {
         splice.eraseElement({"hooks", "Stop"}, 1);
     }},
    {"FillsAnEmptyArrayAndEmptiesItAgain", "{\n    \"hooks\": {\n        \"Stop\": []\n    }\n}",
     [](auto& splice) {
         // With no element to imitate, the depth sets the layout: the element is three levels
         // deep, at twelve spaces, and the closing bracket moves to its own line at eight.
         splice.appendElement({"hooks", "Stop"}, entry);
     },
     "{\n    \"hooks\": {\n        \"Stop\": [\n            {\n                \"command\": \"a/é\"\n        "
     "    }\n"
     "        ]\n    }\n}",
     [](auto& splice) {
         // Taking out the only element also removes the line breaks that were added for it, which
         // leaves [] again.
         splice.eraseElement({"hooks", "Stop"}, 0);
     }},
    {"CopiesCommaFirstSeparatorsAndColonSpacing", "{ \"a\" : 1\n, \"b\" : 2\n}",
     [](auto& splice) { splice.setMember({}, "c", 3); }, "{ \"a\" : 1\n, \"b\" : 2\n, \"c\" : 3\n}",
     [](auto& splice) { splice.eraseMember({}, "c"); }},
    {"WritesCompactlyInAOneLineFile", "{\"hooks\":{\"Stop\":[{\"command\":\"x\"}]}}",
     [](auto& splice) { splice.setMember({"hooks"}, "End", json::array({entry})); },
     "{\"hooks\":{\"Stop\":[{\"command\":\"x\"}],\"End\":[{\"command\":\"a/é\"}]}}",
     [](auto& splice) { splice.eraseMember({"hooks"}, "End"); }},
    {"EscapesSlashesWhereTheFileDoes", "{\n  \"path\": \"\\/usr\\/bin\"\n}\n",
     [](auto& splice) { splice.setMember({}, "hooks", entry); },
     "{\n  \"path\": \"\\/usr\\/bin\",\n  \"hooks\": {\n    \"command\": \"a\\/é\"\n  }\n}\n",
     [](auto& splice) { splice.eraseMember({}, "hooks"); }},
    {"EscapesWideCharactersInAnAsciiFile", "{\n  \"name\": \"caf\\u00e9\"\n}\n",
     [](auto& splice) { splice.setMember({}, "hooks", entry); },
     "{\n  \"name\": \"caf\\u00e9\",\n  \"hooks\": {\n    \"command\": \"a/\\u00e9\"\n  }\n}\n",
     [](auto& splice) { splice.eraseMember({}, "hooks"); }},
    {"ChangesAnObjectMemberByMember",
     "{\"statusLine\": {\"type\": \"command\", \"command\": \"mine\", \"padding\": 0}, \"z\": 1}",
     [](auto& splice) {
         // Both the old and the new value are objects, so only "mine" is rewritten. Writing the
         // whole value anew would sort its keys and put "command" before "type".
         splice.setMember({}, "statusLine", {{"type", "command"}, {"command", "ours"}, {"padding", 0}});
     },
     "{\"statusLine\": {\"type\": \"command\", \"command\": \"ours\", \"padding\": 0}, \"z\": 1}",
     [](auto& splice) {
         // No member was added, so setting the old value is enough to bring the bytes back.
         splice.setMember({}, "statusLine", {{"type", "command"}, {"command", "mine"}, {"padding", 0}});
     }},
    {"TakesTheOnlyMemberOutToAnEmptyObject", "{}\n",
     [](auto& splice) { splice.setMember({}, "hooks", json::object()); }, "{\n  \"hooks\": {}\n}\n",
     [](auto& splice) { splice.eraseMember({}, "hooks"); }},
    // An empty container keeps its own spacing in front of what is added, to get it back whole.
    {"KeepsTheSpacingOfAnEmptyObject", "{ }",
     [](auto& splice) { splice.setMember({}, "hooks", json::object()); }, "{ \n  \"hooks\": {}\n}",
     [](auto& splice) { splice.eraseMember({}, "hooks"); }},
    {"KeepsTheLineBreakOfAnEmptyObject", "{\n}\n",
     [](auto& splice) { splice.setMember({}, "hooks", json::object()); }, "{\n\n  \"hooks\": {}\n}\n",
     [](auto& splice) { splice.eraseMember({}, "hooks"); }},
    {"KeepsTheSpacingOfAnEmptyNestedObject", "{\n  \"hooks\": { }\n}\n",
     [](auto& splice) { splice.setMember({"hooks"}, "Stop", json::array({entry})); },
     "{\n  \"hooks\": { \n    \"Stop\": [\n      {\n        \"command\": \"a/é\"\n      }\n    ]\n  }\n}\n",
     [](auto& splice) { splice.eraseMember({"hooks"}, "Stop"); }},
    {"KeepsTheSpacingOfAnEmptyArray", "{\n  \"Stop\": [ ]\n}\n",
     [](auto& splice) { splice.appendElement({"Stop"}, entry); },
     "{\n  \"Stop\": [ \n    {\n      \"command\": \"a/é\"\n    }\n  ]\n}\n",
     [](auto& splice) { splice.eraseElement({"Stop"}, 0); }},
    {"KeepsTheLinesOfAnEmptyArrayWithCarriageReturns", "{\r\n  \"Stop\": [\r\n  ]\r\n}\r\n",
     [](auto& splice) { splice.appendElement({"Stop"}, 1); },
     "{\r\n  \"Stop\": [\r\n  \r\n    1\r\n  ]\r\n}\r\n",
     [](auto& splice) { splice.eraseElement({"Stop"}, 0); }},
    {"KeepsTheSpacingOfAnEmptyObjectInAOneLineFile", "{\"hooks\":{ }}",
     [](auto& splice) { splice.setMember({"hooks"}, "Stop", json::array()); }, "{\"hooks\":{ \"Stop\":[]}}",
     [](auto& splice) { splice.eraseMember({"hooks"}, "Stop"); }},
};

class ConfigurationSpliceTest : public ::testing::TestWithParam<Splice>
{};

// Applies the change, compares the whole text, then undoes it and expects the input byte for byte.
TEST_P(ConfigurationSpliceTest, ChangesOnlyItsOwnBytes)
{
    auto splice = spliceOf(GetParam().input);
    GetParam().change(splice);
    EXPECT_TRUE(splice.intact());
    EXPECT_EQ(splice.text(), GetParam().expected);
    // Calling an empty std::function would throw, so a case without an undo ends here.
    if (!GetParam().undo)
        return;
    // A new splice reads the changed text, so the undo works from the bytes alone and not from
    // anything the first splice remembers.
    auto undone = spliceOf(splice.text());
    GetParam().undo(undone);
    EXPECT_EQ(undone.text(), GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationSpliceTest, ::testing::ValuesIn(splices),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ConfigurationSplice, TakesOutElementsAndMembersFromAnyPlace)
{
    auto splice = spliceOf("{\n  \"a\": [1, 2, 3],\n  \"b\": 2,\n  \"c\": 3\n}\n");
    // Indexes refer to the current text: this leaves [1, 3], and index 0 then takes out the 1.
    // Erasing from the back keeps the earlier indexes valid.
    splice.eraseElement({"a"}, 1);
    splice.eraseElement({"a"}, 0);
    splice.eraseMember({}, "b");
    EXPECT_EQ(splice.text(), "{\n  \"a\": [3],\n  \"c\": 3\n}\n");
    // "a" is now the first member and goes with the comma after it; "c" is then the only one and
    // takes its line along, which leaves {}.
    splice.eraseMember({}, "a");
    splice.eraseMember({}, "c");
    EXPECT_EQ(splice.text(), "{}\n");
    EXPECT_TRUE(splice.intact());

    // An only child goes with its line; spacing on the bracket's own line stays.
    auto spaced = spliceOf("{\n  \"a\": [ 1 ]\n}\n");
    spaced.eraseElement({"a"}, 0);
    EXPECT_EQ(spaced.text(), "{\n  \"a\": [ ]\n}\n");
    spaced.eraseMember({}, "a");
    EXPECT_EQ(spaced.text(), "{}\n");
    EXPECT_TRUE(spaced.intact());
}

TEST(ConfigurationSplice, StopsAtAChangeTheTextCannotHold)
{
    const std::string text = "{\"hooks\": {\"Stop\": {}}}";
    auto splice = spliceOf(text);
    // "Stop" holds an object, so nothing can be appended to it. The change is refused whole:
    // intact turns false and the text stays as it was.
    splice.appendElement({"hooks", "Stop"}, 1);
    EXPECT_FALSE(splice.intact());
    EXPECT_EQ(splice.text(), text);
    // This change would fit the text, but after a failure later calls do nothing. Callers can
    // therefore make several changes and check intact once at the end.
    splice.setMember({}, "more", 1);
    splice.eraseMember({}, "missing");
    EXPECT_EQ(splice.text(), text);

    auto missing = spliceOf(text);
    // A path that leads nowhere counts as a failure too, not as an element already gone.
    missing.eraseElement({"nothing"}, 0);
    EXPECT_FALSE(missing.intact());
}

} // namespace

} // namespace configurationSpliceTest
