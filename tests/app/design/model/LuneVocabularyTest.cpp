/*
 * Checks how settings are found by a typed query and how enum values map to their raw names,
 * symbols and titles. The search tests run queries over a small index of entries and compare the
 * ids that match; the rest compares single lookups.
 */
#include "app/design/LuneSettingEntry.h"
#include "app/store/LuneFeature.h"

#include <gtest/gtest.h>

namespace luneVocabularyTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

const std::vector<LuneSettingEntry> index{
    {u"hotKey"_s, u"全局快捷键"_s, LuneSettingsPage::shortcuts, u"hotkey shortcut"_s},
    {u"glass"_s, u"玻璃深度"_s, LuneSettingsPage::style, u"glass-depth opacity"_s},
    {u"appearance"_s, u"外观"_s, LuneSettingsPage::style, u"theme"_s},
    {u"hover"_s, u"悬停展开"_s, LuneSettingsPage::notch, u"hover preview"_s},
};

// Returns ids in index order, so the expected lists must name them in that order too.
std::vector<QString> found(const QString& query)
{
    std::vector<QString> ids;
    for (const auto& entry : index) {
        if (entry.matches(query))
            ids.push_back(entry.id);
    }
    return ids;
}

TEST(LuneSettingEntry, SearchIgnoresCaseSpacesAndHyphens)
{
    // Spaces, hyphens and case drop out on both sides: "  Hot Key " finds the keyword "hotkey",
    // and "glassdepth" finds "glass-depth". A query with nothing left, such as " - -", matches no
    // entry rather than every one.
    const std::vector<std::pair<QString, std::vector<QString>>> cases{
        {u"hotkey"_s, {u"hotKey"_s}},
        {u"  Hot Key "_s, {u"hotKey"_s}},
        {u"HOT-KEY"_s, {u"hotKey"_s}},
        {u"glassdepth"_s, {u"glass"_s}},
        {u"Glass Depth"_s, {u"glass"_s}},
        // Only through the page title: every entry of that page.
        {u"主题与效果"_s, {u"glass"_s, u"appearance"_s}},
        {u"顶部面板"_s, {u"hover"_s}},
        {u"   "_s, {}},
        {u" - -"_s, {}},
        {QString(), {}},
        {u"nothing like it"_s, {}},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(found(query), expected) << query.toStdString();
}

TEST(LuneVocabulary, RawValuesAreExactAndInOrder)
{
    EXPECT_EQ(enumFromRawValue<LuneFeature>("kanban"), LuneFeature::kanban);
    // Unlike the search, raw values are case-sensitive, and an unknown one gives nullopt.
    EXPECT_EQ(enumFromRawValue<LuneFeature>("Kanban"), std::nullopt);
    EXPECT_EQ(rawValue(allLuneSettingsPages.front()), "options");
    EXPECT_EQ(symbol(LuneSettingsPage::doctor), u"stethoscope"_s);
    EXPECT_EQ(title(LuneFeature::views), u"终端工作区"_s);
}

} // namespace

} // namespace luneVocabularyTest
