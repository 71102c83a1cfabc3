/*
 * Exercises the settings search from the outside: the size and order of the index, which queries
 * hit or miss in either language, the language of titles, and the matching of Unicode spellings.
 * The index is read through static calls that follow the shared LuneLocalization, so the tests set
 * the language first and query afterwards. That selection outlives a test, which is why the
 * fixture puts it back. The last test builds entries of its own and uses neither index nor
 * fixture.
 */
#include "app/settings/SettingsSearchIndex.h"

#include "core/localization/LuneLanguage.h"
#include "core/localization/LuneLocalization.h"

#include <QSet>
#include <gtest/gtest.h>

namespace settingsSearchIndexTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the results, so comparing with a list checks the ranking as well as the hits.
QStringList resultIDs(const QString& query)
{
    QStringList ids;
    for (const LuneSettingEntry& entry : SettingsSearchIndex::results(query))
        ids.append(entry.id);
    return ids;
}

struct SearchCase
{
    LuneLanguage language;
    QString query;
    QStringList expected;
};

class SettingsSearchIndexTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT ends the test body early, so a switch to English cannot leak into
    // the next test.
    void TearDown() override { LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese); }
};

TEST_F(SettingsSearchIndexTest, FortyEightEntriesWithUniqueIdsFeaturesFirst)
{
    const auto entries = SettingsSearchIndex::entries();
    // Fatal, because at(47) below needs all 48 entries to be there.
    ASSERT_EQ(entries.size(), 48);
    QSet<QString> ids;
    for (const LuneSettingEntry& entry : entries)
        ids.insert(entry.id);
    // A repeated id would collapse in the set: two entries sharing one would leave 47.
    EXPECT_EQ(ids.size(), 48);
    EXPECT_EQ(entries.at(0).id, u"sessions"_s);
    EXPECT_EQ(entries.at(7).id, u"kanban"_s);
    EXPECT_EQ(entries.at(47).id, u"about"_s);
    // The vendor's company name is not a search word.
    for (const LuneSettingEntry& entry : entries)
        EXPECT_FALSE(entry.keywords.contains(u"腾讯"_s)) << entry.id.toStdString();
}

TEST_F(SettingsSearchIndexTest, QueriesFindTheirEntriesInIndexOrder)
{
    using enum LuneLanguage;
    // One list serves both languages, so the same five entries must come back in the same order
    // for 高级 and for "advanced".
    const QStringList advanced{u"limit"_s, u"message"_s, u"refresh"_s, u"retention"_s, u"reset"_s};
    const std::vector<SearchCase> cases{
        {simplifiedChinese, u"Quick-Routes"_s, {u"routes"_s}},
        {simplifiedChinese, u"QUICKROUTES"_s, {u"routes"_s}},
        {english, u"quick routes"_s, {u"routes"_s}},
        // Identifiers are not searched; blanks and hyphens normalise to nothing.
        {simplifiedChinese, u"hoverWidth"_s, {}},
        {simplifiedChinese, u"  "_s, {}},
        {simplifiedChinese, u"--"_s, {}},
        {simplifiedChinese, u"高级"_s, advanced},
        {english, u"advanced"_s, advanced},
        {english, u"高级"_s, {}},
        {simplifiedChinese,
         u"通知"_s,
         {u"notification-enabled"_s, u"notification-completed"_s, u"notification-attention"_s,
          u"notification-continuity"_s, u"notification-sound"_s, u"notification-quiet"_s,
          u"notification-permission"_s, u"notifications"_s}},
        {simplifiedChinese, u"cpu"_s, {u"resources"_s}},
        {english, u"cpu"_s, {u"resources"_s}},
        {english, u"finished"_s, {u"retention"_s}},
        {simplifiedChinese, u"简报显示额度"_s, {u"quotaHeader"_s}},
    };
    for (const SearchCase& item : cases) {
        // The trace names the query but not the language, so a failure on cpu or 高级 can belong to
        // either of two cases.
        SCOPED_TRACE(item.query.toStdString());
        LuneLocalization::shared().setSelection(item.language);
        EXPECT_EQ(resultIDs(item.query), item.expected);
    }
}

TEST_F(SettingsSearchIndexTest, TitlesFollowTheLanguage)
{
    LuneLocalization::shared().setSelection(LuneLanguage::english);
    // Position 26 is fixed by the index order, so an entry inserted ahead of it moves this check
    // to another title. The entries are fetched again after each switch.
    EXPECT_EQ(SettingsSearchIndex::entries().at(26).title, u"Process resources"_s);
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(SettingsSearchIndex::entries().at(26).title, u"进程资源"_s);
}

TEST(LuneSettingEntryTest, ComposedAndDecomposedFormsMatchEachOther)
{
    // Both strings show é, but the first holds one code unit and the second an e followed by a
    // combining accent, so a plain QString comparison finds them different. The kana pair below
    // differs in the same way.
    const QString composedCafe = u"caf\u00E9"_s;
    const QString decomposedCafe = u"cafe\u0301"_s;
    const QString composedGa = u"\u304C"_s;
    const QString decomposedGa = u"\u304B\u3099"_s;
    for (const auto& [text, query] : std::vector<std::pair<QString, QString>>{{composedCafe, decomposedCafe},
                                                                              {decomposedCafe, composedCafe},
                                                                              {composedGa, decomposedGa},
                                                                              {decomposedGa, composedGa}}) {
        const LuneSettingEntry entry{u"id"_s, text, LuneSettingsPage::about, {}};
        EXPECT_TRUE(entry.matches(query)) << text.toStdString();
        // Upper-casing turns cafe into CAFE and keeps the accent; kana have no case, so for them
        // this repeats the check above.
        EXPECT_TRUE(entry.matches(query.toUpper())) << text.toStdString();
    }
}

} // namespace

} // namespace settingsSearchIndexTest
