/*
 * Checks the agent catalog against the provider list: order, regions, kinds, import formats and
 * labels. Entries are found by scanning AgentCatalog::all() for a provider or by fixed position,
 * so a change to the catalog's order also moves the positions used here. Label checks set the
 * shared language first, through an object that lives as long as the scope around it.
 */
#include "core/model/AgentCatalog.h"

#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"

#include <gtest/gtest.h>

namespace agentCatalogTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// The catalog holds every known provider once, in the providers' order but for two moves.
TEST(AgentCatalogTest, ListsEveryProviderOnceInItsOwnOrder)
{
    QStringList ids;
    for (const auto& descriptor : AgentCatalog::all())
        ids.append(descriptor.id());
    QStringList expected;
    for (const auto& provider : AgentProvider::allCases())
        expected.append(provider.rawValue());
    // Both moves go towards the front and land just before the named neighbour: workbuddy goes
    // from 5 to 4, ahead of codebuddy, then deepseek-harness from 12 to 8, ahead of cursor.
    expected.move(expected.indexOf(u"workbuddy"_s), expected.indexOf(u"codebuddy"_s));
    expected.move(expected.indexOf(u"deepseek-harness"_s), expected.indexOf(u"cursor"_s));
    EXPECT_EQ(ids, expected);
}

// Returns a pointer into the list behind AgentCatalog::all(), so it relies on that list outliving
// the call. Null means that no entry has the provider.
const AgentDescriptor* descriptorOf(const AgentProvider& provider)
{
    for (const auto& descriptor : AgentCatalog::all()) {
        if (descriptor.provider == provider)
            return &descriptor;
    }
    return nullptr;
}

TEST(AgentCatalogTest, RegionsKindsAndFormats)
{
    for (const auto& descriptor : AgentCatalog::all()) {
        // List equality covers order, so portable JSON has to come first and an agent's own format
        // second.
        QList<ConversationImportFormat> expected{ConversationImportFormat::portableJSON};
        if (descriptor.provider == AgentProvider::codex)
            expected.append(ConversationImportFormat::codexJSONL);
        if (descriptor.provider == AgentProvider::claude)
            expected.append(ConversationImportFormat::claudeJSONL);
        EXPECT_EQ(descriptor.importFormats, expected) << descriptor.id().toStdString();
    }
    // One agent of each region and kind, so neither field is read for the other.
    const struct
    {
        AgentProvider provider;
        AgentRegion region;
        AgentKind kind;
    } cases[] = {
        {AgentProvider::codex, AgentRegion::international, AgentKind::developer},
        {AgentProvider::deepSeekHarness, AgentRegion::domestic, AgentKind::developer},
        {AgentProvider::workBuddy, AgentRegion::domestic, AgentKind::chat},
        {AgentProvider::chatgpt, AgentRegion::international, AgentKind::chat},
    };
    for (const auto& c : cases) {
        const AgentDescriptor* descriptor = descriptorOf(c.provider);
        // ASSERT ends the test here on null; EXPECT would carry on into the dereferences below.
        ASSERT_NE(descriptor, nullptr) << c.provider.rawValue().toStdString();
        EXPECT_EQ(descriptor->region, c.region) << c.provider.rawValue().toStdString();
        EXPECT_EQ(descriptor->kind, c.kind) << c.provider.rawValue().toStdString();
    }
}

TEST(AgentCatalogTest, DescriptorNamesItsProvider)
{
    // Position 1 lies ahead of both moved entries, so claude has the same place here as in the
    // provider order.
    const auto& claude = AgentCatalog::all().at(1);
    EXPECT_EQ(claude.id(), u"claude"_s);
    EXPECT_EQ(claude.name(), u"Claude Code"_s);
}

TEST(AgentCatalogTest, ImportFormatsByExactName)
{
    EXPECT_EQ(enumFromRawValue<ConversationImportFormat>(u"codexJSONL"),
              ConversationImportFormat::codexJSONL);
    // A raw name has to match whole and in the same letter case; neither a shortened name nor an
    // empty one falls back to a default.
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
        // The inner block ends the Chinese setting before the English one begins, so the two never
        // overlap.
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
    // Index 15 is doubao-work in both orders, since the moves only shift entries between 4 and 12.
    EXPECT_EQ(AgentCatalog::all().at(15).name(), u"DoubaoWork"_s);
}

} // namespace

} // namespace agentCatalogTest
