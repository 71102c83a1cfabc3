#include "app/panel/CompactQuotaResetLabel.h"

#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"

#include <gtest/gtest.h>

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = 786000000;

TEST(CompactQuotaResetLabelTest, CountdownAndDateTexts)
{
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(CompactQuotaResetLabel::text(now + 1800, true, now, u"24"_s), u"1 小时内重置"_s);
    EXPECT_EQ(CompactQuotaResetLabel::text(now + 9000, true, now, u"24"_s), u"3 小时后重置"_s);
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

} // namespace
