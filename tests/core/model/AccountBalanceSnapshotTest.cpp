/*
 * Checks how a balance snapshot renders its amounts as text and when it counts as valid at a given
 * instant. One helper parses decimal text into an amount, the other wraps amounts in a snapshot
 * stamped with a fixed time. The validity table hands that same fixed time to isValid, so no
 * result depends on the real clock.
 */
#include "core/model/AccountBalanceSnapshot.h"

#include "tests/core/json/QStringPrinter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace accountBalanceSnapshotTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using Amount = AccountBalanceSnapshot::Amount;

Amount amount(const QString& currency, const char* value)
{
    // The parse result is dereferenced without a check, so callers must pass text that
    // Decimal::fromText accepts.
    return Amount{currency, *Decimal::fromText(std::string_view(value))};
}

constexpr Instant now = 786000000;

AccountBalanceSnapshot balance(QList<Amount> amounts, Instant updatedAt = now)
{
    return AccountBalanceSnapshot{AgentProvider::deepSeekHarness, std::move(amounts), updatedAt};
}

TEST(AccountBalanceSnapshotTest, ValueTextJoinsTheAmounts)
{
    EXPECT_EQ(balance({amount(u"CNY"_s, "12.5"), amount(u"USD"_s, "3")}).valueText(), u"CNY 12.5 · USD 3"_s);
    // Amounts print in plain form: "-0.010" loses its trailing zero and "1e3" is written out as
    // 1000.
    EXPECT_EQ(balance({amount(u"CNY"_s, "-0.010"), amount(u"USD"_s, "1e3")}).valueText(),
              u"CNY -0.01 · USD 1000"_s);
    EXPECT_EQ(balance({}).valueText(), QString());
}

struct ValidityCase
{
    const char* what;
    AccountBalanceSnapshot snapshot;
    bool valid;
};

TEST(AccountBalanceSnapshotTest, ValidityTable)
{
    QList<Amount> many;
    // i runs from 0 to 32, giving 33 amounts coded X0 to X32, so no currency repeats in that case.
    for (int i = 0; i < 33; ++i)
        many.append(amount(u"X%1"_s.arg(i), "1"));
    // The time limit is one-sided: 5 s ahead of `now` passes and 5.001 s fails, while a finite
    // time far in the past still passes.
    const ValidityCase cases[] = {
        {"one amount", balance({amount(u"CNY"_s, "12.5")}), true},
        {"two currencies", balance({amount(u"CNY"_s, "0"), amount(u"USD"_s, "-3")}), true},
        {"no amounts", balance({}), false},
        {"33 amounts", balance(many), false},
        {"CNY twice", balance({amount(u"CNY"_s, "1"), amount(u"CNY"_s, "2")}), false},
        {"EUR", balance({amount(u"EUR"_s, "1")}), false},
        {"lower case", balance({amount(u"cny"_s, "1")}), false},
        {"5 s ahead", balance({amount(u"USD"_s, "1")}, now + 5), true},
        {"5.001 s ahead", balance({amount(u"USD"_s, "1")}, now + 5.001), false},
        {"long ago", balance({amount(u"USD"_s, "1")}, -1e9), true},
        {"NaN time", balance({amount(u"USD"_s, "1")}, std::numeric_limits<double>::quiet_NaN()), false},
        {"infinite past", balance({amount(u"USD"_s, "1")}, -HUGE_VAL), false},
    };
    for (const ValidityCase& c : cases)
        EXPECT_EQ(c.snapshot.isValid(now), c.valid) << c.what;
}

TEST(AccountBalanceSnapshotTest, NoAmountCanBeNonFinite)
{
    // The amount type has no NaN or infinity: a non-finite reading never becomes an amount.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL})
        EXPECT_EQ(Decimal::fromDouble(value), std::nullopt);
}

} // namespace

} // namespace accountBalanceSnapshotTest
