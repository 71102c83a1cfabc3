#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolune {

// An exact base-10 number (money amounts): at most 38 significant digits times
// a power of ten. Only finite values exist; there is no NaN or infinity.
class Decimal
{
public:
    static constexpr int maximumDigits = 38;
    static constexpr int minimumExponent = -128;
    static constexpr int maximumExponent = 127;

    Decimal() = default; // zero

    // "-12.50", ".5", "1e-3": an optional minus, digits with an optional point,
    // an optional exponent. Nothing when the text is not such a number or the
    // value does not fit the digit and exponent limits.
    static std::optional<Decimal> fromText(std::string_view text);
    static std::optional<Decimal> fromText(QStringView text);
    // The shortest decimal text that reads back as `value`; nothing for NaN and infinities.
    static std::optional<Decimal> fromDouble(double value);
    static Decimal fromInteger(std::int64_t value);

    // Plain notation: "12.5", "-0.003", "300"; no grouping, no exponent, no trailing zeros.
    std::string text() const;
    QString toString() const;
    double toDouble() const;

    // The exact sum; nothing when it needs more than 38 digits or leaves the exponent range.
    static std::optional<Decimal> sum(const Decimal& left, const Decimal& right);

    bool isZero() const { return m_digits.empty(); }
    bool isNegative() const { return m_negative; }

    // Equal values compare equal however they were written ("12.50" and "12.5").
    friend bool operator==(const Decimal&, const Decimal&) = default;

private:
    // Canonical form: no leading or trailing zeros in m_digits, zero has no digits and no sign.
    bool m_negative = false;
    std::string m_digits;
    int m_exponent = 0;
};

} // namespace ferrolune
