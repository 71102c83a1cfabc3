/*
 * Checks the text and numbers a quota window shows for what is left and what is used. Amounts with
 * a unit come first, percentages stand in when an amount can't be given, and a word for unknown is
 * the last resort. The text depends on two process-wide settings, Qt's default locale and the
 * shared interface language, so the fixture sets both and puts them back. Separate tests check the
 * percentage limits and that stored values pass through JSON unlimited.
 */
#include "core/model/QuotaWindow.h"

#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace quotaWindowTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The amounts print in the process's locale; these cases fix it to US English,
// and the interface language to Chinese.
class QuotaWindowTextTest : public testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    // A default-constructed QLocale copies the current default. Members are built before SetUp
    // runs, so this holds the locale from before the test, and TearDown also undoes a change made
    // in a test body.
    QLocale m_previous;
    test::SharedLanguage m_language{LuneLanguage::simplifiedChinese};
};

struct TextCase
{
    std::optional<double> usedPercent;
    std::optional<double> remainingAmount;
    std::optional<double> totalAmount;
    std::optional<QString> unit;
    QString left;
    QString used;
};

QuotaWindow windowOf(const TextCase& c)
{
    // Members are filled by position. The fourth, the reset time, stays empty because it plays no
    // part in these texts.
    return QuotaWindow{u"w"_s,        u"5 小时"_s, c.usedPercent, std::nullopt, c.remainingAmount,
                       c.totalAmount, c.unit};
}

TEST_F(QuotaWindowTextTest, PrintsAmountsThenPercentagesThenUnknown)
{
    const QString unknown = u"未知"_s;
    // With 12.5 of 20 USD left, the used text is 20 − 12.5 = 7.5 USD. Each side falls back on its
    // own: 25 left of 20 still prints, but its used side turns to 10%. An absent unit rules
    // amounts out, while an empty one is accepted and leaves a trailing space. 37.5% used gives
    // 63% and 38%, since both halves round up.
    const TextCase cases[] = {
        {37.5, {}, {}, {}, u"63%"_s, u"38%"_s},
        {120, {}, {}, {}, u"0%"_s, u"100%"_s},
        {-5, {}, {}, {}, u"100%"_s, u"0%"_s},
        {0, {}, {}, {}, u"100%"_s, u"0%"_s},
        {nan, {}, {}, {}, unknown, unknown},
        {HUGE_VAL, {}, {}, {}, unknown, unknown},
        {{}, {}, {}, {}, unknown, unknown},
        {{}, 12.5, 20, u"USD"_s, u"12.5 USD"_s, u"7.5 USD"_s},
        {{}, 1234.567, {}, u"credits"_s, u"1,234.57 credits"_s, unknown},
        {{}, 3.0, 3.0, u""_s, u"3 "_s, u"0 "_s},
        // More left than the total: no used amount, so the percentage answers.
        {10, 25, 20, u"USD"_s, u"25 USD"_s, u"10%"_s},
        {10, -1, 20, u"USD"_s, u"90%"_s, u"10%"_s},
        {10, 5, nan, u"USD"_s, u"5 USD"_s, u"10%"_s},
        {{}, nan, 20, u"USD"_s, unknown, unknown},
        {50, 5, 20, {}, u"50%"_s, u"50%"_s},
    };
    for (const TextCase& c : cases) {
        const QuotaWindow window = windowOf(c);
        SCOPED_TRACE(c.left.toStdString() + " / " + c.used.toStdString());
        EXPECT_EQ(window.valueText(true), c.left);
        EXPECT_EQ(window.valueText(false), c.used);
    }
}

TEST_F(QuotaWindowTextTest, ShowsUnitsAndUnknownInTheInterfaceLanguage)
{
    const QuotaWindow credits{u"w"_s, u"l"_s, std::nullopt, std::nullopt, 7, std::nullopt, u"Credits"_s};
    EXPECT_EQ(credits.valueText(true), u"7 积分"_s);
    // Lives until the end of the test and is destroyed before the fixture's m_language, so the two
    // languages are put back in reverse order.
    test::SharedLanguage english(LuneLanguage::english);
    EXPECT_EQ(credits.valueText(true), u"7 Credits"_s);
    // The unit is recognized in its Chinese spelling too, and follows the interface language
    // instead of the stored text.
    const QuotaWindow chineseUnit{u"w"_s, u"l"_s, std::nullopt, std::nullopt, 7, std::nullopt, u"积分"_s};
    EXPECT_EQ(chineseUnit.valueText(true), u"7 Credits"_s);
    EXPECT_EQ((QuotaWindow{u"w"_s, u"l"_s, {}, {}, {}, {}, {}}.valueText(false)), u"Unknown"_s);
}

TEST_F(QuotaWindowTextTest, FollowsTheLocaleSeparators)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QuotaWindow window{u"w"_s, u"l"_s, std::nullopt, std::nullopt, 1234.5, std::nullopt, u"EUR"_s};
    EXPECT_EQ(window.amountText(true), u"1.234,5 EUR"_s);
}

// Finite values are held between 0 and 100 without rounding, so 37.5 used leaves 62.5. An infinite
// value is not treated as a very large one: it gives no answer.
TEST(QuotaWindowTest, RemainingPercentIsLimitedAndNeedsAFiniteValue)
{
    const auto remainingOf = [](std::optional<double> used) {
        return QuotaWindow{u"w"_s, u"l"_s, used, {}, {}, {}, {}}.remainingPercent();
    };
    EXPECT_EQ(remainingOf(37.5), 62.5);
    EXPECT_EQ(remainingOf(120), 0);
    EXPECT_EQ(remainingOf(-5), 100);
    EXPECT_EQ(remainingOf(nan), std::nullopt);
    EXPECT_EQ(remainingOf(-HUGE_VAL), std::nullopt);
    EXPECT_EQ(remainingOf(std::nullopt), std::nullopt);
}

// Limits belong to display, not to storage: −12 percent and 30 left of 20 come back as read. A
// null resetsAt and a missing amountUnit both decode to an empty optional.
TEST(QuotaWindowTest, StoresOutOfRangeValuesUnchanged)
{
    const auto window = decodeJsonText<QuotaWindow>(
        R"({"id":"w","label":"l","usedPercent":-12,"remainingAmount":30,"totalAmount":20,"resetsAt":null})");
    EXPECT_EQ(window.usedPercent, -12);
    EXPECT_EQ(window.remainingAmount, 30);
    EXPECT_EQ(window.resetsAt, std::nullopt);
    EXPECT_EQ(window.amountUnit, std::nullopt);
    EXPECT_EQ(decodeJsonText<QuotaWindow>(dumpJson(encodeJson(window))), window);
}

} // namespace

} // namespace quotaWindowTest
