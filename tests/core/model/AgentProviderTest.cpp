/*
 * Checks that a provider is identified by its id string alone. Known ids come in a fixed order and
 * have a display name in the current language, while an id outside the list is still usable and
 * shows itself as its name. Equality, hashing and JSON go by the exact id, so an unknown id
 * survives encoding and decoding unchanged. The name table feeds a parameterised test that runs
 * once for each row.
 */
#include "core/model/AgentProvider.h"

#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"

#include <QSet>
#include <gtest/gtest.h>

namespace agentProviderTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

TEST(AgentProviderTest, KnowsEachProviderOnceInTheFixedOrder)
{
    const auto& all = AgentProvider::allCases();
    QStringList ids;
    for (const auto& provider : all)
        ids.append(provider.rawValue());
    // Every list of agents that follows the fixed order takes it from here.
    EXPECT_EQ(
        ids.join(u' '),
        u"codex claude kimi-code qwen-code codebuddy workbuddy trae qoder cursor windsurf gemini-cli "
        "opencode deepseek-harness antigravity doubao doubao-work kimi deepseek qianwen yuanbao chatgpt gemini"_s);
    // The set drops repeats, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_TRUE(all.contains(AgentProvider::deepSeekHarness));
    EXPECT_EQ(AgentProvider::deepSeekHarness.rawValue(), u"deepseek-harness"_s);
    EXPECT_EQ(all.last(), AgentProvider::gemini);
}

// One row of the name table. `known` is kept apart from the names because an id such as "OpenCode"
// shows the expected text and still is not in the provider list.
struct NameCase
{
    QString id;
    QString chinese;
    QString english;
    bool known;
};

// Test names show the id; the default printer would show the strings' heap pointers.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << testing::PrintToString(c.id);
}

// The empty fixture only gives the parameterised test its parameter type.
class AgentProviderNameTest : public testing::TestWithParam<NameCase>
{};

// One provider object is asked for its name under both languages, so the name has to be looked up
// at each call and not fixed when the provider is built.
TEST_P(AgentProviderNameTest, DisplaysItsNameOrItsId)
{
    const auto& [id, chinese, english, known] = GetParam();
    const AgentProvider provider(id);
    {
        test::SharedLanguage language(LuneLanguage::simplifiedChinese);
        EXPECT_EQ(provider.name(), chinese);
    }
    {
        test::SharedLanguage language(LuneLanguage::english);
        EXPECT_EQ(provider.name(), english);
    }
    EXPECT_EQ(AgentProvider::allCases().contains(provider), known);
}

// Builds a row whose name does not change with the language. Rows for unknown ids use it too, with
// the id repeated as the name.
NameCase same(const QString& id, const QString& name, bool known)
{
    return NameCase{id, name, name, known};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentProviderNameTest,
    testing::Values(same(u"codex"_s, u"Codex"_s, true), same(u"claude"_s, u"Claude Code"_s, true),
                    same(u"kimi-code"_s, u"Kimi Code"_s, true), same(u"qwen-code"_s, u"Qwen Code"_s, true),
                    same(u"codebuddy"_s, u"CodeBuddy"_s, true), same(u"workbuddy"_s, u"WorkBuddy"_s, true),
                    same(u"trae"_s, u"TRAE"_s, true), same(u"qoder"_s, u"Qoder"_s, true),
                    same(u"cursor"_s, u"Cursor"_s, true), same(u"windsurf"_s, u"Windsurf"_s, true),
                    same(u"gemini-cli"_s, u"Gemini CLI"_s, true), same(u"opencode"_s, u"OpenCode"_s, true),
                    same(u"deepseek-harness"_s, u"DeepSeek Harness"_s, true),
                    same(u"antigravity"_s, u"Google Antigravity"_s, true), same(u"kimi"_s, u"Kimi"_s, true),
                    same(u"deepseek"_s, u"DeepSeek"_s, true), same(u"chatgpt"_s, u"ChatGPT"_s, true),
                    same(u"gemini"_s, u"Gemini"_s, true), NameCase{u"doubao"_s, u"豆包"_s, u"Doubao"_s, true},
                    NameCase{u"doubao-work"_s, u"豆包工作"_s, u"DoubaoWork"_s, true},
                    NameCase{u"qianwen"_s, u"千问"_s, u"Qianwen"_s, true},
                    NameCase{u"yuanbao"_s, u"元宝"_s, u"Yuanbao"_s, true},
                    // Ids outside the table are themselves: letter case counts.
                    same(u"OpenCode"_s, u"OpenCode"_s, false), same(u"Codex"_s, u"Codex"_s, false),
                    same(u"future-agent"_s, u"future-agent"_s, false), same(QString(), QString(), false),
                    same(u"豆包"_s, u"豆包"_s, false)));

TEST(AgentProviderTest, EqualityIsExactOnTheId)
{
    EXPECT_EQ(AgentProvider(u"opencode"_s), AgentProvider::openCode);
    EXPECT_NE(AgentProvider(u"OpenCode"_s), AgentProvider::openCode);
    EXPECT_NE(AgentProvider(u"Codex"_s), AgentProvider::codex);
    // Equal providers need equal hashes to work as keys in QSet and QHash, whether built from text
    // or taken from the constant.
    EXPECT_EQ(qHash(AgentProvider(u"codex"_s)), qHash(AgentProvider::codex));
}

TEST(AgentProviderTest, IsABareJsonString)
{
    // The dump has to match that of a plain string, so there is no object around the id, and
    // decoding starts from the dumped text.
    for (const QString& id : {u"future-agent"_s, QString(), u"kimi-code"_s}) {
        const Json encoded = encodeJson(AgentProvider(id));
        EXPECT_EQ(dumpJson(encoded), Json(id.toStdString()).dump());
        EXPECT_EQ(decodeJson<AgentProvider>(parseJson(dumpJson(encoded))), AgentProvider(id));
    }
    // Each text is valid JSON of the wrong type, so the error comes from decoding; null is refused
    // and not read as an empty id.
    for (const char* json : {"null", "3", "{}", "[\"codex\"]"})
        EXPECT_THROW(decodeJson<AgentProvider>(parseJson(json)), JsonDecodeError) << json;
}

} // namespace

} // namespace agentProviderTest
