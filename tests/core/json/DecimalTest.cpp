/*
 * Checks that Decimal keeps decimal numbers exactly or refuses them, without rounding. Text and
 * doubles go in through fromText and fromDouble, which give an empty optional on refusal; text()
 * writes plain notation, and sum() adds two values under the same rule. The limits probed are 38
 * significant digits and the exponents 164 and -128.
 */
#include "core/json/Decimal.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace decimalTest {

using namespace ferrolune;

namespace {

struct TextCase
{
    const char* input;
    const char* text; // nullptr: refused
};

// Test names show the input; the default printer would show the pointers' bytes.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << '"' << c.input << '"';
}

class DecimalTextTest : public testing::TestWithParam<TextCase>
{};

TEST_P(DecimalTextTest, ReadsAndWritesPlainNotation)
{
    const auto& [input, text] = GetParam();
    const auto decimal = Decimal::fromText(std::string_view(input));
    // A null text means that the input must be refused, so there is no value to compare.
    if (!text) {
        EXPECT_FALSE(decimal.has_value()) << input;
        return;
    }
    // ASSERT ends the test here on a refusal, because the next line dereferences the optional.
    ASSERT_TRUE(decimal.has_value()) << input;
    EXPECT_EQ(decimal->text(), text);
}

// Output is normalised: trailing zeros, leading zeros and the sign of zero disappear. A zero
// mantissa makes even a huge exponent harmless, so 0e999999999999 is 0. The value ending in ".9"
// has 39 significant digits and is refused, not rounded.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalTextTest,
    testing::Values(TextCase{"12.5", "12.5"}, TextCase{"12.50", "12.5"}, TextCase{"3", "3"},
                    TextCase{"-0.003", "-0.003"}, TextCase{"-0", "0"}, TextCase{"0.000", "0"},
                    TextCase{"1e3", "1000"}, TextCase{"1.5E-3", "0.0015"}, TextCase{"2.", "2"},
                    TextCase{".25", "0.25"}, TextCase{"00042", "42"}, TextCase{"0e999999999999", "0"},
                    // 38 significant digits are held exactly; a double would keep about 16.
                    TextCase{"1234567890.1234567890123456789012345678",
                             "1234567890.1234567890123456789012345678"},
                    TextCase{"12345678901234567890123456789012345678.9", nullptr},
                    TextCase{"1e-129", nullptr}, TextCase{"1e165", nullptr}, TextCase{"", nullptr},
                    TextCase{"-", nullptr}, TextCase{".", nullptr}, TextCase{"+1", nullptr},
                    TextCase{"1e", nullptr}, TextCase{"1,5", nullptr}, TextCase{" 1", nullptr},
                    TextCase{"NaN", nullptr}, TextCase{"0x10", nullptr}));

TEST(DecimalTest, EqualityIsByValue)
{
    EXPECT_EQ(Decimal::fromText(std::string_view("12.50")), Decimal::fromText(std::string_view("1.25e1")));
    EXPECT_EQ(Decimal::fromText(std::string_view("-0")), Decimal());
    // As doubles these two texts give the same number, so the check fails if a value passes
    // through double on its way in.
    EXPECT_NE(Decimal::fromText(std::string_view("0.1")),
              Decimal::fromText(std::string_view("0.10000000000000001")));
}

TEST(DecimalTest, ShortMantissasReachTheLargestExponent)
{
    // The 38-digit limit applies to significant digits, not to length: 1e164 is written with 165
    // digits but has one significant digit.
    EXPECT_EQ(Decimal::fromText(std::string_view("1e164"))->text(), "1" + std::string(164, '0'));
    EXPECT_EQ(Decimal::fromText(std::string_view("1e-128"))->text(), "0." + std::string(127, '0') + "1");
}

TEST(DecimalTest, FromDoubleTakesTheShortestTextAndRefusesNonFiniteValues)
{
    // The double nearest to 0.1 is not exactly 0.1. The shortest text that reads back as the same
    // double is used, not its full expansion.
    EXPECT_EQ(Decimal::fromDouble(0.1)->text(), "0.1");
    EXPECT_EQ(Decimal::fromDouble(-2.5e-7)->text(), "-0.00000025");
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Decimal::fromDouble(HUGE_VAL));
    EXPECT_FALSE(Decimal::fromDouble(-HUGE_VAL));
}

} // namespace

TEST(DecimalTest, SumsExactlyOrNotAtAll)
{
    struct Case
    {
        const char* left;
        const char* right;
        const char* sum; // nullptr: no exact sum
    };
    // What matters is the digits left in the sum: 38 nines plus 1 is 39 digits long but has one
    // significant digit, so it fits, while 1e38 plus 1 needs all 39. Likewise 1e-128 plus 1 would
    // need 129.
    const Case cases[] = {
        {"10.5", "2", "12.5"},
        {"0.1", "0.2", "0.3"},
        {"-3", "3", "0"},
        {"-3", "1.25", "-1.75"},
        {"1.25", "-3", "-1.75"},
        {"0", "-7", "-7"},
        {"99999999999999999999999999999999999999", "-1", "99999999999999999999999999999999999998"},
        // 39 digits: more than the type holds exactly.
        {"1e38", "1", nullptr},
        {"99999999999999999999999999999999999999", "1", "100000000000000000000000000000000000000"},
        {"1e-128", "1", nullptr},
        {"1e164", "1e164", "2e164"},
    };
    for (const auto& [left, right, sum] : cases) {
        const auto result = Decimal::sum(*Decimal::fromText(std::string_view(left)),
                                         *Decimal::fromText(std::string_view(right)));
        if (!sum) {
            EXPECT_FALSE(result.has_value()) << left << " + " << right;
            continue;
        }
        // Compares values, not text, so the expected sum may be written in any notation, such as
        // 2e164.
        EXPECT_EQ(result, Decimal::fromText(std::string_view(sum))) << left << " + " << right;
    }
}

} // namespace decimalTest
