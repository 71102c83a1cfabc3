// Real-world settings files: enabling then removing Ferrolune's hooks gives back the bytes the
// user had, except where the registration itself must change a value.
#include "RelayStub.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace agentConfigRoundTripTest {

using namespace ferrolune;
using namespace ferrolune::test;
using nlohmann::json;
using Provider = AgentConfigProvider;

namespace {

struct RoundTrip
{
    const char* file;
    Provider provider;
    bool statusLine;
    // The bytes after removal when the rules require a change that stays; empty for the input's.
    const char* afterRemoval = "";
};

const RoundTrip roundTrips[] = {
    {"claude-permissions.json", Provider::claude, true},
    {"claude-crlf-other-tools.json", Provider::claude, false},
    {"claude-tabs-unicode.json", Provider::claude, true},
    {"claude-statusline.json", Provider::claude, true},
    {"claude-statusline-escaped.json", Provider::claude, true},
    {"claude-python-ascii.json", Provider::claude, true},
    {"claude-empty-stop.json", Provider::claude, false},
    {"claude-empty-hooks.json", Provider::claude, false},
    // Empty containers written with spacing of their own get it back.
    {"claude-spaced-empty-hooks.json", Provider::claude, false},
    {"claude-spaced-empty-stop.json", Provider::claude, false},
    {"claude-empty-lines.json", Provider::claude, true},
    {"claude-spaced-empty.json", Provider::claude, false},
    {"claude-one-line.json", Provider::claude, false},
    {"claude-four-spaces-no-newline.json", Provider::claude, false},
    {"claude-compact-arrays.json", Provider::claude, false},
    {"qwen-settings.json", Provider::qwen, false},
    {"qoder-settings-crlf.json", Provider::qoder, false},
    {"codebuddy-settings.json", Provider::codebuddy, false},
    {"cursor-hooks.json", Provider::cursor, false},
    {"cursor-empty-hooks.json", Provider::cursor, false},
    {"kimi-config.toml", Provider::kimi, false},
    // Cursor's "version" becomes the integer 1 on enabling and stays while other hooks remain.
    {"cursor-no-version.json", Provider::cursor, false,
     "{\n  \"hooks\": {\n    \"beforeShellExecution\": [\n"
     "      {\n        \"command\": \"./hooks/approve.sh\"\n"
     "      }\n    ]\n  },\n  \"version\": 1\n}\n"},
    {"cursor-version-decimal.json", Provider::cursor, false,
     "{\n  \"version\": 1,\n  \"hooks\": {\n    \"stop\": [{\"command\": \"./hooks/audit.sh\"}]\n  }\n}\n"},
};

void PrintTo(const RoundTrip& row, std::ostream* stream)
{
    *stream << row.file;
}

class AgentConfigRoundTripTest : public ::testing::TestWithParam<RoundTrip>
{
protected:
    AgentConfigRoundTripTest() { placeRelayStub(root()); }

    std::string root() const { return m_home.file("data"); }
    AgentConfigIntegration editor() const
    {
        return AgentConfigIntegration(m_home.path(), root(), root() + "/bin/ferrolune-hook");
    }
    void apply(const AgentConfigPlan& plan) const { editor().apply(plan, {plan.id, plan.provider, true}); }

    TemporaryDirectory m_home;
};

// The values the enabled file must hold: the user's, with one owned entry appended per event.
json expectedEnabled(const AgentConfigIntegration& editor, const RoundTrip& row, const json& original,
                     const std::string& generation)
{
    json expected = original;
    for (const std::string_view event : events(row.provider)) {
        const std::string name(event);
        expected["hooks"][name].push_back(editor.ownedEntry(row.provider, name, generation));
    }
    if (row.statusLine) {
        json line = original.value("statusLine", json{{"type", "command"}});
        line["command"] = editor.command(row.provider, "statusline", generation);
        expected["statusLine"] = line;
    }
    if (row.provider == Provider::cursor)
        expected["version"] = 1;
    return expected;
}

TEST_P(AgentConfigRoundTripTest, EnablesAndRemovesToTheUsersBytes)
{
    const RoundTrip& row = GetParam();
    const std::string bytes = readFile(test::testDataDirectory() + "/hooks/settings/" + row.file);
    ASSERT_FALSE(bytes.empty());
    const std::string target = editor().target(row.provider);
    ::mkdir(editor().directoryOf(row.provider).c_str(), 0700);
    writeFile(target, bytes);

    const auto plan = editor().plan(row.provider, row.statusLine, false);
    ASSERT_TRUE(plan.hasChanges);
    apply(plan);
    const std::string enabled = readFile(target);
    if (row.provider != Provider::kimi) {
        EXPECT_EQ(json::parse(enabled), expectedEnabled(editor(), row, json::parse(bytes), plan.generation));
    }
    // Every line keeps the file's line ending.
    const auto count = [&](const char* what) {
        std::size_t found = 0;
        for (auto at = enabled.find(what); at != std::string::npos; at = enabled.find(what, at + 1))
            ++found;
        return found;
    };
    if (bytes.find("\r\n") != std::string::npos)
        EXPECT_EQ(count("\r\n"), count("\n"));
    else
        EXPECT_EQ(count("\r"), 0u);

    apply(editor().removalPlan(row.provider));
    EXPECT_EQ(readFile(target), *row.afterRemoval ? std::string(row.afterRemoval) : bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, AgentConfigRoundTripTest, ::testing::ValuesIn(roundTrips),
                         [](const auto& row) {
                             std::string name = row.param.file;
                             name = name.substr(0, name.rfind('.'));
                             for (char& character : name)
                                 character = character == '-' ? '_' : character;
                             return name;
                         });

} // namespace

} // namespace agentConfigRoundTripTest
