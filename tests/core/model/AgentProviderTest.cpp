#include "core/model/AgentProvider.h"

#include "tests/core/json/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

TEST(AgentProviderTest, KnowsTwentyTwoProvidersInOrder)
{
    const auto& all = AgentProvider::allCases();
    ASSERT_EQ(all.size(), 22);
    QStringList ids;
    for (const auto& provider : all)
        ids.append(provider.rawValue());
    EXPECT_EQ(ids.join(u' '),
              u"codex claude kimi-code qwen-code codebuddy workbuddy trae qoder cursor windsurf gemini-cli "
              "opencode deepseek-harness antigravity doubao doubao-work kimi deepseek qianwen yuanbao chatgpt gemini"_s);
    EXPECT_EQ(all.at(12), AgentProvider::deepSeekHarness);
    EXPECT_EQ(all.last(), AgentProvider::gemini);
}

struct NameCase
{
    QString id;
    QString name;
    bool known;
};

class AgentProviderNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(AgentProviderNameTest, DisplaysItsNameOrItsId)
{
    const auto& [id, name, known] = GetParam();
    const AgentProvider provider(id);
    EXPECT_EQ(provider.name(), name);
    EXPECT_EQ(AgentProvider::allCases().contains(provider), known);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentProviderNameTest,
    testing::Values(NameCase{u"claude"_s, u"Claude Code"_s, true}, NameCase{u"opencode"_s, u"OpenCode"_s, true},
                    NameCase{u"antigravity"_s, u"Google Antigravity"_s, true}, NameCase{u"trae"_s, u"TRAE"_s, true},
                    // Shown through the localization; Chinese is the interface language here.
                    NameCase{u"doubao"_s, u"豆包"_s, true}, NameCase{u"doubao-work"_s, u"豆包工作"_s, true},
                    NameCase{u"qianwen"_s, u"千问"_s, true}, NameCase{u"yuanbao"_s, u"元宝"_s, true},
                    // Ids outside the table are themselves: letter case counts.
                    NameCase{u"OpenCode"_s, u"OpenCode"_s, false}, NameCase{u"Codex"_s, u"Codex"_s, false},
                    NameCase{u"future-agent"_s, u"future-agent"_s, false}, NameCase{QString(), QString(), false}));

TEST(AgentProviderTest, EqualityIsExactOnTheId)
{
    EXPECT_EQ(AgentProvider(u"opencode"_s), AgentProvider::openCode);
    EXPECT_NE(AgentProvider(u"OpenCode"_s), AgentProvider::openCode);
    EXPECT_NE(AgentProvider(u"Codex"_s), AgentProvider::codex);
    EXPECT_EQ(qHash(AgentProvider(u"codex"_s)), qHash(AgentProvider::codex));
}

TEST(AgentProviderTest, IsABareJsonString)
{
    for (const QString& id : {u"future-agent"_s, QString(), u"kimi-code"_s}) {
        const Json encoded = encodeJson(AgentProvider(id));
        EXPECT_EQ(dumpJson(encoded), Json(id.toStdString()).dump());
        EXPECT_EQ(decodeJson<AgentProvider>(parseJson(dumpJson(encoded))), AgentProvider(id));
    }
    for (const char* json : {"null", "3", "{}", "[\"codex\"]"})
        EXPECT_THROW(decodeJson<AgentProvider>(parseJson(json)), JsonDecodeError) << json;
}

} // namespace
