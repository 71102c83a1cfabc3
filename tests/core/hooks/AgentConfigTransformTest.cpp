// What Ferrolune writes into agents' JSON files and what it takes out: only its own exact entries.
#include "TypedFailure.h"
#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "core/hooks/ConfigurationDocument.h"
#include "testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace agentConfigTransformTest {

using namespace ferrolune;
using namespace ferrolune::test;
using nlohmann::json;
using Case = AgentConfigErrorCase;
using Provider = AgentConfigProvider;

namespace {

// Every command line carries this id, so entries built in separate calls compare equal only
// because all the tests pass the same one.
constexpr const char* generation = "6F1C2B8E-3D4A-4E5F-9A0B-1C2D3E4F5A6B";

class AgentConfigTransformTest : public ::testing::Test
{
protected:
    // Built anew on each call from the same three paths. Nothing carries over from an enable to a
    // remove except the ownership record a test passes on, and commands computed for an
    // expectation match those the transform writes.
    AgentConfigIntegration editor() const
    {
        return AgentConfigIntegration(m_home.path(), m_home.file("data"),
                                      m_home.file("data/bin/ferrolune-hook"));
    }

    // Plays a first setup: no earlier ownership record is given. Empty `bytes` mean that the
    // settings file does not exist, which is not the same as a file holding an empty object.
    AgentConfigTransformation enable(Provider provider, const std::optional<std::string>& bytes,
                                     bool statusLine = false) const
    {
        return editor().transform(bytes, provider, AgentConfigOperation::enable, statusLine, generation,
                                  std::nullopt);
    }

    // Hands back the record the enable returned, so a removal is judged against what that enable
    // wrote and not against what a new one would write.
    AgentConfigTransformation remove(Provider provider, const std::string& bytes,
                                     const AgentConfigTransformation& enabled) const
    {
        return editor().transform(bytes, provider, AgentConfigOperation::remove, false, generation,
                                  enabled.ownership);
    }

    TemporaryDirectory m_home;
};

TEST_F(AgentConfigTransformTest, WritesTheRelayCommandLine)
{
    // Nothing can be escaped inside single quotes in a shell, so an apostrophe closes the quotes,
    // follows as \' and opens them again: it's becomes 'it'\''s'. Arguments that need no quoting,
    // such as Stop, are quoted as well.
    const AgentConfigIntegration quoted("/home/a", "/home/a/it's data",
                                        "/home/a/it's data/bin/ferrolune-hook");
    EXPECT_EQ(
        quoted.command(Provider::claude, "Stop", generation),
        "'/home/a/it'\\''s data/bin/ferrolune-hook' '--root' '/home/a/it'\\''s data' '--provider' 'claude' "
        "'--event' 'Stop' '--generation' '" +
            std::string(generation) + "'");
}

TEST_F(AgentConfigTransformTest, WritesOneEntryShapePerProvider)
{
    // The expected command comes from the code under test, so these rows check only the JSON
    // around it. The test above pins the command's own text.
    const auto line = [&](Provider provider, const char* event) {
        return editor().command(provider, event, generation);
    };
    const auto group = [&](Provider provider, const char* event) {
        return json{{"type", "command"}, {"async", true}, {"timeout", 2}, {"command", line(provider, event)}};
    };
    // Cursor and Kimi take flat entries, the others an object whose "hooks" array holds the
    // command. The extra braces matter: nlohmann reads a list of string-keyed pairs as an object,
    // so one more pair is needed to make an array of one object. Qwen is the one row with "async"
    // false, and the Claude row has no timeout but carries a matcher.
    const std::vector<std::tuple<Provider, const char*, json>> rows = {
        {Provider::cursor, "stop", {{"command", line(Provider::cursor, "stop")}}},
        {Provider::kimi,
         "TurnStarted",
         {{"event", "TurnStarted"}, {"command", line(Provider::kimi, "TurnStarted")}, {"timeout", 2}}},
        {Provider::claude,
         "Notification",
         {{"hooks",
           {{{"type", "command"}, {"async", true}, {"command", line(Provider::claude, "Notification")}}}},
          {"matcher", "permission_prompt|idle_prompt"}}},
        {Provider::qwen,
         "Stop",
         {{"hooks",
           {{{"type", "command"},
             {"async", false},
             {"timeout", 2},
             {"command", line(Provider::qwen, "Stop")}}}}}},
        {Provider::qoder, "Stop", {{"hooks", {group(Provider::qoder, "Stop")}}}},
        {Provider::codebuddy, "FinalStop", {{"hooks", {group(Provider::codebuddy, "FinalStop")}}}},
    };
    for (const auto& [provider, event, expected] : rows)
        EXPECT_EQ(editor().ownedEntry(provider, event, generation), expected) << rawValue(provider);
}

TEST_F(AgentConfigTransformTest, EnablesAMissingFileAndRemovesItToTheBytesItHad)
{
    const auto enabled = enable(Provider::claude, std::nullopt, true);
    ASSERT_TRUE(enabled.changed);
    // Keys come out sorted, so Notification leads the events and "statusLine" follows "hooks".
    // With no file to copy a style from, the indentation is two spaces.
    EXPECT_TRUE(enabled.bytes.starts_with("{\n  \"hooks\": {\n    \"Notification\": [\n"));
    EXPECT_TRUE(enabled.bytes.ends_with("\n  },\n  \"statusLine\": {\n    \"command\": \"" +
                                        editor().command(Provider::claude, "statusline", generation) +
                                        "\",\n    \"type\": \"command\"\n  }\n}\n"));
    // The flag set together with an empty value says that there was no status line before, which
    // differs from one not having been looked at.
    EXPECT_TRUE(enabled.saveOriginalStatusLine);
    EXPECT_FALSE(enabled.originalStatusLine);
    EXPECT_EQ(enabled.ownedHooks.size(), 6u);
    EXPECT_EQ(enabled.ownership->hooks, enabled.ownedHooks);

    // The space before the colon and the object on one line would not survive a parse and dump.
    // Getting these very bytes back shows that the text is edited in place.
    const std::string settings = "{\n    \"model\" : \"opus\",\n    \"env\": {\"A\": 1}\n}\n";
    const auto added = enable(Provider::qwen, settings);
    // The new member goes after the last one and takes over the file's four-space indentation.
    // Removal must then also take out the comma that was added after "env".
    EXPECT_TRUE(added.bytes.starts_with(
        "{\n    \"model\" : \"opus\",\n    \"env\": {\"A\": 1},\n    \"hooks\": {\n"));
    const auto removed = remove(Provider::qwen, added.bytes, added);
    EXPECT_TRUE(removed.changed);
    EXPECT_EQ(removed.bytes, settings);
    EXPECT_TRUE(removed.warnings.empty());

    const auto cursor = enable(Provider::cursor, std::nullopt);
    EXPECT_EQ(json::parse(cursor.bytes)["version"], 1);
    EXPECT_LT(cursor.bytes.find("\"hooks\""), cursor.bytes.find("\"version\""));
    // Both "hooks" and the "version" that setup added go away, and an empty object remains rather
    // than empty text.
    EXPECT_EQ(remove(Provider::cursor, cursor.bytes, cursor).bytes, "{}\n");
}

TEST_F(AgentConfigTransformTest, TakesOutOnlyItsOwnExactEntries)
{
    const json foreign = {{"hooks", {{{"type", "command"}, {"command", "other-tool"}}}}};
    // One foreign entry shares an event with an owned entry, the other sits under PreToolUse. Both
    // must outlast the removal.
    const std::string settings = json{{"hooks", {{"Stop", {foreign}}, {"PreToolUse", {foreign}}}}}.dump();
    const auto enabled = enable(Provider::claude, settings);
    json file = json::parse(enabled.bytes);
    ASSERT_EQ(file["hooks"]["Stop"].size(), 2u);
    // Owned entries are appended, so the user's entry keeps its place at index 0 and the owned one
    // is at index 1.
    EXPECT_EQ(file["hooks"]["Stop"][0], foreign);

    // The user reformatted one owned entry (other key order and spacing) and edited another.
    json edited = file["hooks"]["SessionEnd"][0];
    // Setup wrote true here. One changed value is enough to make the entry the user's own.
    edited["hooks"][0]["async"] = false;
    file["hooks"]["SessionEnd"][0] = edited;
    // An ordered_json keeps keys in the order they were given, so type, command, async reaches the
    // file. A plain json would sort them again and the reordering would be lost.
    auto reordered = nlohmann::ordered_json::parse(file.dump());
    reordered["hooks"]["Stop"][1]["hooks"][0] = {
        {"type", "command"},
        {"command", editor().command(Provider::claude, "Stop", generation)},
        {"async", true}};
    const auto removed = remove(Provider::claude, reordered.dump(3), enabled);
    const json left = json::parse(removed.bytes);
    // The reordered entry is gone although its text differed, because entries are compared as JSON
    // values. The edited one stays and accounts for the single warning.
    EXPECT_EQ(left["hooks"]["Stop"], json::array({foreign}));
    EXPECT_EQ(left["hooks"]["PreToolUse"], json::array({foreign}));
    EXPECT_EQ(left["hooks"]["SessionEnd"], json::array({edited}));
    EXPECT_EQ(removed.warnings, std::vector<std::string>{std::string(changedEntryWarning)});

    // Enabling again keeps the edited entry and appends a fresh one after it.
    const auto again = editor().transform(removed.bytes, Provider::claude, AgentConfigOperation::enable,
                                          false, generation, enabled.ownership);
    const json twice = json::parse(again.bytes);
    ASSERT_EQ(twice["hooks"]["SessionEnd"].size(), 2u);
    EXPECT_EQ(twice["hooks"]["SessionEnd"][0], edited);
}

TEST_F(AgentConfigTransformTest, RemovesAReformattedEntryAndOnlyTheFirstOfTwins)
{
    const auto enabled = enable(Provider::cursor, std::nullopt);
    json file = json::parse(enabled.bytes);
    // The copy is equal to the owned entry, so only the count can tell them apart. Setup wrote
    // one, so one is taken and the other is left as the user's, without a warning.
    file["hooks"]["stop"].push_back(file["hooks"]["stop"][0]);
    const auto removed = remove(Provider::cursor, file.dump(8), enabled);
    const json left = json::parse(removed.bytes);
    // Taking the last entry of an event removes the event's key too, so no empty array stays
    // behind.
    EXPECT_FALSE(left["hooks"].contains("sessionStart"));
    EXPECT_EQ(left["hooks"]["stop"].size(), 1u);
    EXPECT_TRUE(removed.warnings.empty());
}

TEST_F(AgentConfigTransformTest, RefusesFilesItDoesNotEdit)
{
    // The managed settings count even when the value is the number 1 instead of true. A wrong
    // shape is refused also under an event such as "Other", and the trailing comma in the last row
    // makes the text invalid JSON.
    const std::vector<std::tuple<Provider, std::string, Case>> rows = {
        {Provider::claude, R"({"disableAllHooks": true})", Case::managedConfiguration},
        {Provider::claude, R"({"allowManagedHooksOnly": 1})", Case::managedConfiguration},
        {Provider::cursor, R"({"version": 2})", Case::unsupportedSchema},
        {Provider::claude, R"({"hooks": []})", Case::unsupportedSchema},
        {Provider::claude, R"({"hooks": {"Other": "x"}})", Case::unsupportedSchema},
        {Provider::qwen, R"({"hooks": {"Stop": [{"command": "x"}]}})", Case::unsupportedSchema},
        {Provider::claude, "{\"a\":1,}", Case::invalidConfiguration},
    };
    for (const auto& row : rows) {
        // Lambdas take the row's parts by name: clang 14 cannot capture structured bindings.
        const Provider provider = std::get<0>(row);
        const std::string& bytes = std::get<1>(row);
        const Case expected = std::get<2>(row);
        // Enable and remove must refuse for the same reason. The removal below has no record, so
        // its failure comes from the file's content.
        EXPECT_EQ(configFailure([&] { enable(provider, bytes); }), expected) << bytes;
        EXPECT_EQ(configFailure([&] {
                      editor().transform(bytes, provider, AgentConfigOperation::remove, false, generation,
                                         std::nullopt);
                  }),
                  expected)
            << bytes;
    }
    // Cursor's flat entries need no inner "hooks".
    EXPECT_NO_THROW(enable(Provider::cursor, R"({"hooks": {"stop": [{"command": "x"}]}})"));
}

TEST_F(AgentConfigTransformTest, HandlesTheClaudeStatusLine)
{
    const json theirs = {{"type", "command"}, {"command", "~/bin/line"}, {"padding", 0}};
    const auto enabled = enable(Provider::claude, json{{"statusLine", theirs}}.dump(2), true);
    const json file = json::parse(enabled.bytes);
    // Only the command is replaced; the user's other keys stay in the file, and the whole original
    // object is returned beside it.
    EXPECT_EQ(file["statusLine"]["padding"], 0);
    EXPECT_EQ(file["statusLine"]["command"], editor().command(Provider::claude, "statusline", generation));
    EXPECT_EQ(enabled.originalStatusLine, theirs);
    EXPECT_TRUE(enabled.statusLineEnabled);

    // A status line that is not of type "command" is left alone. This costs a warning but does not
    // fail the setup.
    const auto other = enable(Provider::claude, R"({"statusLine": {"type": "static", "text": "x"}})", true);
    EXPECT_FALSE(other.statusLineEnabled);
    EXPECT_EQ(other.warnings.size(), 1u);
    EXPECT_EQ(json::parse(other.bytes)["statusLine"]["type"], "static");

    // A status line the user changed since setup cannot be taken over again.
    json changed = file;
    changed["statusLine"]["command"] = "mine";
    // The record of the first enable tells what the command should be. "mine" is neither that nor
    // a fresh start, so the transform throws instead of overwriting it.
    EXPECT_EQ(configFailure([&] {
                  editor().transform(changed.dump(), Provider::claude, AgentConfigOperation::enable, true,
                                     generation, enabled.ownership);
              }),
              Case::changed);
}

TEST_F(AgentConfigTransformTest, PutsCodeBuddysWarningFirst)
{
    const auto enabled = enable(Provider::codebuddy, std::nullopt);
    ASSERT_FALSE(enabled.warnings.empty());
    // The test reads index 0, since other warnings may follow. The notice belongs to setup, so
    // removal gives none.
    EXPECT_TRUE(enabled.warnings[0].starts_with("CodeBuddy 2.164.0 only."));
    EXPECT_TRUE(remove(Provider::codebuddy, enabled.bytes, enabled).warnings.empty());
}

TEST_F(AgentConfigTransformTest, RefusesARecordOfAnotherTarget)
{
    auto enabled = enable(Provider::claude, std::nullopt);
    // The bytes are just as setup left them, so the path in the record is the only cause for the
    // refusal.
    enabled.ownership->targetPath = "/elsewhere/settings.json";
    EXPECT_EQ(configFailure([&] { remove(Provider::claude, enabled.bytes, enabled); }), Case::changed);
}

} // namespace

} // namespace agentConfigTransformTest
