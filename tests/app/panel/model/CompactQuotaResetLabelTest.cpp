/*
 * Checks the compact quota reset label in two forms: a static text builder that takes the reset
 * date, the countdown flag and the current time as arguments, and an object that keeps a date and
 * a mode and waits for the next change. A fixed clock makes the rounding and the wait repeatable.
 */
#include "app/panel/CompactQuotaResetLabel.h"

#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace compactQuotaResetLabelTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = 786000000;

TEST(CompactQuotaResetLabelTest, CountdownAndDateTexts)
{
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    // A reset 1800 s away reads as within one hour, while 9000 s is 2.5 hours and rounds up to 3.
    EXPECT_EQ(CompactQuotaResetLabel::text(now + 1800, true, now, u"24"_s), u"1 小时内重置"_s);
    EXPECT_EQ(CompactQuotaResetLabel::text(now + 9000, true, now, u"24"_s), u"3 小时后重置"_s);
    // A reset 60 s in the past has no countdown left, so the text takes the date form even with
    // the countdown flag on.
    const QString past = CompactQuotaResetLabel::text(now - 60, true, now, u"24"_s);
    EXPECT_TRUE(past.startsWith(u"重置 "_s)) << past.toStdString();
    EXPECT_EQ(CompactQuotaResetLabel::text(now + 9000, false, now, u"24"_s).left(3), u"重置 "_s);
}

TEST(CompactQuotaResetLabelTest, WaitsOnlyInCountdownMode)
{
    CompactQuotaResetLabel label;
    label.setClock([] { return now; });
    label.setDate(now + 9000);
    EXPECT_FALSE(label.isWaiting()) << "the date form never starts a timer";
    label.setCountdown(true);
    EXPECT_TRUE(label.isWaiting());
    EXPECT_EQ(label.observedAt(), now);
}

// The text is built in the interface language, so a view showing it hears of a switch.
TEST(CompactQuotaResetLabelTest, FollowsTheLanguage)
{
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    CompactQuotaResetLabel label;
    label.setClock([] { return now; });
    label.setCountdown(true);
    label.setDate(now + 9000);
    // Attached after the setters, so the count of one belongs to the language switch alone.
    QSignalSpy changes(&label, &CompactQuotaResetLabel::textChanged);
    LuneLocalization::shared().setSelection(LuneLanguage::english);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(label.text(), u"Resets in 3h"_s);
}

} // namespace

} // namespace compactQuotaResetLabelTest
