/*
 * Checks how catalog sources become reverse patterns and how those patterns are ordered and
 * matched. A row offers two sources, its Chinese key and its English text, and
 * LuneReversePattern::build turns each into a matcher or refuses it. LuneReverseCatalog holds the
 * matchers in order, and that order decides which message a text is read back as. Small catalogs
 * built in the tests pin down the ties that the real one may not contain.
 */
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneReverseCatalog.h"

#include <QSet>
#include <gtest/gtest.h>

namespace localizationPatternsTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

TEST(LocalizationPatterns, SourcesWithTooFewLettersAreNotReversed)
{
    // A set, because several rows may share a refused source; built counts each success
    // separately.
    QSet<QString> unbuilt;
    qsizetype built = 0;
    for (const auto& row : LuneEnglishCatalog::rows()) {
        if (!row.key.contains(u"{0}"_s))
            continue;
        for (const auto& source : {row.key, row.english}) {
            if (LuneReversePattern::build(row.key, source))
                ++built;
            else
                unbuilt.insert(source);
        }
    }
    // These sources hold at most one letter outside their placeholders: "{0} 天" has one, "{0}:
    // {1}" has none. A new short template in the catalog has to be added here.
    const QSet<QString> expected{u"{0} 天"_s,   u"{0} 项"_s,   u"{0} 条"_s, u"{0} 秒"_s, u"{0}: {1}"_s,
                                 u"{0}、{1}"_s, u"{0}, {1}"_s, u"，{0}"_s,  u", {0}"_s,  u"{0}：{1}"_s};
    EXPECT_EQ(unbuilt, expected);
    EXPECT_EQ(LuneReverseCatalog::shared().patterns().size(), built);
}

TEST(LocalizationPatterns, MostSpecificFirst)
{
    const auto& patterns = LuneReverseCatalog::shared().patterns();
    for (qsizetype i = 1; i < patterns.size(); ++i)
        EXPECT_GE(patterns.at(i - 1).specificity, patterns.at(i).specificity) << i;

    // Both match; the pattern with more letters tells more and wins.
    const LuneReverseCatalog catalog(
        {{u"{0} 完成了"_s, u"{0} done"_s}, {u"任务 {0} 完成了"_s, u"Task {0} done"_s}});
    // The shorter pattern would also fit, with "任务 X" as its value. Five letters against three put
    // the longer one first, so the value is X alone.
    const auto message = catalog.match(u"任务 X 完成了"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->key, u"任务 {0} 完成了"_s);
    EXPECT_EQ(message->arguments, QStringList{u"X"_s});
}

TEST(LocalizationPatterns, EqualSpecificityKeepsStandardOrder)
{
    // Same letter count everywhere; 丙 (U+4E19) sorts before 乙 (U+4E59), so its key wins
    // whatever order the table holds them in.
    const LuneReverseCatalog catalog({{u"乙乙 {0}"_s, u"bb {0}"_s}, {u"丙丙 {0}"_s, u"bb {0}"_s}});
    // Two rows with two sources each give four patterns, all with two letters.
    ASSERT_EQ(catalog.patterns().size(), 4);
    EXPECT_EQ(catalog.patterns().first().key, u"丙丙 {0}"_s);
    EXPECT_EQ(catalog.match(u"bb 1"_s)->key, u"丙丙 {0}"_s);
    EXPECT_EQ(catalog.chineseKey(u"bb {0}"_s), u"丙丙 {0}"_s);
}

TEST(LocalizationPatterns, PlaceholdersMayRepeatOrComeOutOfOrder)
{
    const auto pattern = LuneReversePattern::build(u"k"_s, u"从 {1} 到 {0}，再到 {1}"_s);
    ASSERT_TRUE(pattern);
    // The indices follow the order of appearance in the source, while match returns values by
    // placeholder number. Here {1} captures a and later c, and the later capture stays, so the
    // result is b for {0} and c for {1}.
    EXPECT_EQ(pattern->indices, (QList<qsizetype>{1, 0, 1}));
    EXPECT_EQ(pattern->match(u"从 a 到 b，再到 c"_s), (QStringList{u"b"_s, u"c"_s}));
    // Regular-expression characters of the source are literal.
    const auto literal = LuneReversePattern::build(u"k"_s, u"a.b (x) {0}"_s);
    ASSERT_TRUE(literal);
    EXPECT_FALSE(literal->match(u"aXb (x) 1"_s));
    EXPECT_EQ(literal->match(u"a.b (x) 1"_s), QStringList{u"1"_s});
}

TEST(LocalizationPatterns, LettersAreLettersAndMarks)
{
    struct Case
    {
        QString source;
        qsizetype specificity; // 0: no pattern
    };
    const Case cases[] = {
        {u"a{0}"_s, 0},      {u"a\u0301{0}"_s, 2}, {u"项目 {0}"_s, 2},
        {u"12 {0} !?"_s, 0}, {u"{12}ab"_s, 2},     {u"𝒜𝒜 {0}"_s, 2},
    };
    for (const auto& c : cases) {
        const auto pattern = LuneReversePattern::build(u"k"_s, c.source);
        EXPECT_EQ(pattern ? pattern->specificity : 0, c.specificity) << c.source.toStdString();
    }
}

TEST(LocalizationPatterns, StandardOrderIsCodePointOrderAfterComposition)
{
    // UTF-16 would put the surrogate pair of U+1F600 before U+FF01.
    EXPECT_TRUE(LuneReverseCatalog::standardLess(u"\uFF01"_s, u"😀"_s));
    EXPECT_FALSE(LuneReverseCatalog::standardLess(u"😀"_s, u"\uFF01"_s));
    // Composed and decomposed é are equal in this order, which takes a false answer in both
    // directions to show.
    EXPECT_FALSE(LuneReverseCatalog::standardLess(u"e\u0301"_s, u"\u00E9"_s));
    EXPECT_FALSE(LuneReverseCatalog::standardLess(u"\u00E9"_s, u"e\u0301"_s));
    EXPECT_TRUE(LuneReverseCatalog::standardLess(u"已收尾"_s, u"已结束"_s));
}

} // namespace

} // namespace localizationPatternsTest
