/*
 * Runs tables of texts through a localization in both languages and compares the results. A case
 * goes one of two ways: render receives a key with its values apart, while display receives a
 * finished text and must recognise the key and values in it. One parameterised test serves both
 * tables, and the Through field picks the call. The two tests at the end cover an explicit system
 * language and the LuneL shorthand over the shared instance.
 */
#include "LocalizationFixture.h"
#include "core/localization/LuneL.h"

#include <gtest/gtest.h>

namespace localizationTextsTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// render: a message built in the code; display: a text that arrived as data (the key).
enum class Through
{
    render,
    display
};

struct TextCase
{
    // Decides which call is made; with display the message's key holds the whole text and its
    // arguments go unused.
    Through through;
    const char* name;
    LuneLocalizedMessage message;
    QString chinese;
    QString english;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Failures then print the case name instead of raw bytes.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within one instantiation.
std::string caseName(const testing::TestParamInfo<TextCase>& info)
{
    return info.param.name;
}

class LocalizationTexts : public testing::TestWithParam<TextCase>
{};

TEST_P(LocalizationTexts, InEitherLanguage)
{
    const auto& c = GetParam();
    LocalizationFixture fixture;
    auto& localization = fixture.localization();
    // Captures by reference and asks the localization anew at each call, so the same lambda serves
    // both selections below.
    const auto shown = [&] {
        return c.through == Through::render ? localization.render(c.message)
                                            : localization.display(c.message.key);
    };

    // Both languages are tried on one instance, so a result kept from the first selection would
    // show up in the second.
    localization.setSelection(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(shown(), c.chinese);
    localization.setSelection(LuneLanguage::english);
    EXPECT_EQ(shown(), c.english);
    // An explicit language wins over the selection.
    if (c.through == Through::render) {
        EXPECT_EQ(localization.render(c.message, LuneLanguage::simplifiedChinese), c.chinese);
    }
}

TextCase rendered(const char* name, LuneLocalizedMessage message, const QString& chinese,
                  const QString& english)
{
    return {Through::render, name, std::move(message), chinese, english};
}

// A key missing from the catalog is used as its own text in both languages, with its values still
// filled in. A placeholder with no value stays as written, as {5} does with two values, and so
// does an index too large for 64 bits. Inserted values are not scanned again, so a value of "{0}"
// survives.
INSTANTIATE_TEST_SUITE_P(
    Render, LocalizationTexts,
    testing::Values(rendered("Literal", {u"复制标题"_s}, u"复制标题"_s, u"Copy title"_s),
                    rendered("Values", {u"{0} {1}额度"_s, {u"3"_s, u"Codex"_s}}, u"3 Codex额度"_s,
                             u"3 Codex quota"_s),
                    rendered("MissingFromCatalog", {u"目录里没有的 {0} 句话"_s, {u"7"_s}},
                             u"目录里没有的 7 句话"_s, u"目录里没有的 7 句话"_s),
                    // Only the exact key counts: a half-width comma is another text.
                    rendered("HalfWidthComma", {u"Ferrolune,Codex 实时状态待恢复，点按查看恢复操作"_s},
                             u"Ferrolune,Codex 实时状态待恢复，点按查看恢复操作"_s,
                             u"Ferrolune,Codex 实时状态待恢复，点按查看恢复操作"_s),
                    rendered("PlaceholderWithoutValue", {u"{0} 与 {5}"_s, {u"a"_s, u"b"_s}}, u"a 与 {5}"_s,
                             u"a 与 {5}"_s),
                    rendered("RepeatedAndReordered", {u"{1}{0}{1}"_s, {u"x"_s, u"y"_s}}, u"yxy"_s, u"yxy"_s),
                    rendered("ValueHoldingAPlaceholder", {u"在 {0} 中继续"_s, {u"{0}"_s}}, u"在 {0} 中继续"_s,
                             u"Continue in {0}"_s),
                    // A count takes its noun's number form in English.
                    rendered("CountOfOne", {u"{0} 天前"_s, {u"1"_s}}, u"1 天前"_s, u"1 day ago"_s),
                    rendered("CountOfMany", {u"{0} 天前"_s, {u"3"_s}}, u"3 天前"_s, u"3 days ago"_s),
                    rendered("CountOfNone", {u"{0} 天前"_s, {u"0"_s}}, u"0 天前"_s, u"0 days ago"_s),
                    rendered("UnrepresentableNumber", {u"{99999999999999999999} 项"_s, {u"a"_s}},
                             u"{99999999999999999999} 项"_s, u"{99999999999999999999} 项"_s)),
    caseName);

// The English text below has the value 3 written in, so the display cases must put 3 into this
// template as well.
const QString discovered = u"已发现 {0} 个 Agent。直接点击卡片上的连接，即可开始；无需安装额外脚本。"_s;
const QString discoveredEnglish =
    u"Agents detected: 3. Click Connect on a card to get started. No extra scripts are needed."_s;

TextCase shownAsData(const char* name, const QString& text, const QString& chinese, const QString& english)
{
    return {Through::display, name, {text, {}}, chinese, english};
}

// A recognised text is taken apart and rebuilt: "4 days ago" yields 4 and the key "{0} 天前", which
// gives "4 天前". Singular and plural English lead back to the same key. A text that is itself a
// Chinese key keeps its wording, even when another key shares its English. Unrecognised texts pass
// through unchanged in both languages.
INSTANTIATE_TEST_SUITE_P(
    Display, LocalizationTexts,
    testing::Values(shownAsData("ChineseKey", u"已收尾"_s, u"已收尾"_s, u"Finished"_s),
                    // Of two keys sharing an English text, the first in code-point order wins.
                    shownAsData("SharedEnglish", u"Finished"_s, u"已收尾"_s, u"Finished"_s),
                    shownAsData("SecondKeyOfSharedEnglish", u"已结束"_s, u"已结束"_s, u"Finished"_s),
                    shownAsData("TemplatedChinese", QString(discovered).replace(u"{0}"_s, u"3"_s),
                                QString(discovered).replace(u"{0}"_s, u"3"_s), discoveredEnglish),
                    shownAsData("TemplatedEnglish", discoveredEnglish,
                                QString(discovered).replace(u"{0}"_s, u"3"_s), discoveredEnglish),
                    shownAsData("EnglishCountOfOne", u"1 day ago"_s, u"1 天前"_s, u"1 day ago"_s),
                    shownAsData("EnglishCountOfMany", u"4 days ago"_s, u"4 天前"_s, u"4 days ago"_s),
                    shownAsData("TwoValues", u"3 Codex quota"_s, u"3 Codex额度"_s, u"3 Codex quota"_s),
                    shownAsData("CaptureSpansLines", u"Continue in a\nb"_s, u"在 a\nb 中继续"_s,
                                u"Continue in a\nb"_s),
                    // "{0} 项" has too few letters to be recognised.
                    shownAsData("TooFewLetters", u"5 项"_s, u"5 项"_s, u"5 项"_s),
                    shownAsData("Unknown", u"随便一句话"_s, u"随便一句话"_s, u"随便一句话"_s),
                    shownAsData("Empty", QString(), QString(), QString())),
    caseName);

TEST(LocalizationRenderingSystem, ExplicitSystemFollowsTheSystemLanguages)
{
    // The system list is Chinese and the selection English, so the Chinese result can come only
    // from the language passed to render.
    LocalizationFixture fixture({u"zh-CN"_s});
    fixture.localization().setSelection(LuneLanguage::english);
    EXPECT_EQ(fixture.localization().render({u"复制标题"_s}, LuneLanguage::system), u"复制标题"_s);
}

TEST(LocalizationRenderingLuneL, BuildsTheMessageFromItsValues)
{
    // Whatever language the shared instance resolved to, LuneL renders through it.
    const auto expected = LuneLocalization::shared().render({u"{0} {1}额度"_s, {u"5"_s, u"Kimi"_s}});
    // The number 5 is passed as an int and must come out as the text "5" used above.
    EXPECT_EQ(LuneL(u"{0} {1}额度"_s, 5, u"Kimi"_s), expected);
}

} // namespace

} // namespace localizationTextsTest
