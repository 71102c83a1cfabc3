#include "core/model/AgentCatalog.h"

#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

TEST(AgentCatalogTest, ListsTheAgentsInItsOwnOrder)
{
    const auto& all = AgentCatalog::all();
    ASSERT_EQ(all.size(), 22);
    QStringList ids;
    for (const auto& descriptor : all)
        ids.append(descriptor.id());
    EXPECT_EQ(
        ids.join(u' '),
        u"codex claude kimi-code qwen-code workbuddy codebuddy trae qoder deepseek-harness cursor windsurf "
        "gemini-cli opencode antigravity doubao doubao-work kimi deepseek qianwen yuanbao chatgpt gemini"_s);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 22);
    for (const auto& provider : AgentProvider::allCases())
        EXPECT_TRUE(ids.contains(provider.rawValue())) << provider.rawValue().toStdString();
}

TEST(AgentCatalogTest, RegionsKindsAndFormats)
{
    int counts[2][2] = {};
    for (const auto& descriptor : AgentCatalog::all()) {
        ++counts[static_cast<int>(descriptor.kind)][static_cast<int>(descriptor.region)];
        QList<ConversationImportFormat> expected{ConversationImportFormat::portableJSON};
        if (descriptor.provider == AgentProvider::codex)
            expected.append(ConversationImportFormat::codexJSONL);
        if (descriptor.provider == AgentProvider::claude)
            expected.append(ConversationImportFormat::claudeJSONL);
        EXPECT_EQ(descriptor.importFormats, expected) << descriptor.id().toStdString();
    }
    const int developer = static_cast<int>(AgentKind::developer);
    const int chat = static_cast<int>(AgentKind::chat);
    const int domestic = static_cast<int>(AgentRegion::domestic);
    const int international = static_cast<int>(AgentRegion::international);
    EXPECT_EQ(counts[developer][domestic], 6);
    EXPECT_EQ(counts[developer][international], 7);
    EXPECT_EQ(counts[chat][domestic], 7);
    EXPECT_EQ(counts[chat][international], 2);
    EXPECT_EQ(AgentCatalog::all().at(4).kind, AgentKind::chat); // WorkBuddy
}

TEST(AgentCatalogTest, DescriptorNamesItsProvider)
{
    const auto& claude = AgentCatalog::all().at(1);
    EXPECT_EQ(claude.id(), u"claude"_s);
    EXPECT_EQ(claude.name(), u"Claude Code"_s);
}

TEST(AgentCatalogTest, ImportFormatsByExactName)
{
    EXPECT_EQ(enumFromRawValue<ConversationImportFormat>(u"codexJSONL"),
              ConversationImportFormat::codexJSONL);
    for (const char16_t* text : {u"CodexJSONL", u"codex", u""})
        EXPECT_EQ(enumFromRawValue<ConversationImportFormat>(QStringView(text)), std::nullopt);
    EXPECT_EQ(allCases<ConversationImportFormat>(),
              (std::array{ConversationImportFormat::portableJSON, ConversationImportFormat::codexJSONL,
                          ConversationImportFormat::claudeJSONL}));
    EXPECT_EQ(enumFromRawValue<AgentRegion>(u"international"), AgentRegion::international);
}

TEST(AgentCatalogTest, LabelsFollowTheLanguage)
{
    {
        test::SharedLanguage language(LuneLanguage::simplifiedChinese);
        EXPECT_EQ(label(ConversationImportFormat::portableJSON), u"Ferrolune 通用 JSON"_s);
        EXPECT_EQ(label(AgentRegion::domestic), u"国内"_s);
        EXPECT_EQ(label(AgentKind::chat), u"对话助手"_s);
    }
    test::SharedLanguage language(LuneLanguage::english);
    EXPECT_EQ(label(ConversationImportFormat::portableJSON), u"Ferrolune standard JSON"_s);
    EXPECT_EQ(label(ConversationImportFormat::claudeJSONL), u"Claude Code conversation JSONL"_s);
    EXPECT_EQ(label(AgentRegion::domestic), u"China"_s);
    EXPECT_EQ(label(AgentKind::developer), u"Coding Agent"_s);
    EXPECT_EQ(AgentCatalog::all().at(15).name(), u"DoubaoWork"_s);
}

} // namespace
