#include "core/json/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ferrolune {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits starting at `pos`; returns how many there were.
std::size_t digitRun(std::string_view text, std::size_t pos)
{
    std::size_t end = pos;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - pos;
}

// Magnitudes as digit strings of equal length, most significant first.
std::string addMagnitudes(const std::string& left, const std::string& right)
{
    std::string result(left.size() + 1, '0');
    int carry = 0;
    for (std::size_t i = left.size(); i-- > 0;) {
        const int digit = (left[i] - '0') + (right[i] - '0') + carry;
        result[i + 1] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    result[0] = static_cast<char>('0' + carry);
    return result;
}

// `left` - `right` where left >= right.
std::string subtractMagnitudes(const std::string& left, const std::string& right)
{
    std::string result(left.size(), '0');
    int borrow = 0;
    for (std::size_t i = left.size(); i-- > 0;) {
        int digit = (left[i] - '0') - (right[i] - '0') - borrow;
        borrow = digit < 0 ? 1 : 0;
        result[i] = static_cast<char>('0' + digit + 10 * borrow);
    }
    return result;
}

} // namespace

std::optional<Decimal> Decimal::sum(const Decimal& left, const Decimal& right)
{
    if (left.isZero())
        return right;
    if (right.isZero())
        return left;
    // Both as integers scaled to the smaller exponent, padded to one width.
    const int exponent = std::min(left.m_exponent, right.m_exponent);
    std::string a = left.m_digits + std::string(static_cast<std::size_t>(left.m_exponent - exponent), '0');
    std::string b = right.m_digits + std::string(static_cast<std::size_t>(right.m_exponent - exponent), '0');
    const std::size_t width = std::max(a.size(), b.size());
    a.insert(0, width - a.size(), '0');
    b.insert(0, width - b.size(), '0');

    bool negative = left.m_negative;
    std::string digits;
    if (left.m_negative == right.m_negative) {
        digits = addMagnitudes(a, b);
    } else if (a >= b) {
        digits = subtractMagnitudes(a, b);
    } else {
        digits = subtractMagnitudes(b, a);
        negative = right.m_negative;
    }
    // fromText trims the zeros and applies the digit and exponent limits.
    return fromText((negative ? "-" : "") + digits + 'e' + std::to_string(exponent));
}

std::optional<Decimal> Decimal::fromText(std::string_view text)
{
    std::size_t pos = 0;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (negative)
        ++pos;

    const std::size_t integerLength = digitRun(text, pos);
    std::string digits(text.substr(pos, integerLength));
    pos += integerLength;
    std::size_t fractionLength = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        fractionLength = digitRun(text, pos);
        digits.append(text.substr(pos, fractionLength));
        pos += fractionLength;
    }
    if (digits.empty())
        return std::nullopt;

    // Kept in a wide type and capped, so that a huge written exponent cannot overflow.
    constexpr std::int64_t exponentCap = 1'000'000'000;
    std::int64_t exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool exponentNegative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            exponentNegative = text[pos] == '-';
            ++pos;
        }
        const std::size_t exponentLength = digitRun(text, pos);
        if (exponentLength == 0)
            return std::nullopt;
        for (char c : text.substr(pos, exponentLength))
            exponent = std::min(exponentCap, exponent * 10 + (c - '0'));
        pos += exponentLength;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (pos != text.size())
        return std::nullopt;

    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return Decimal();
    const std::size_t last = digits.find_last_not_of('0');
    exponent +=
        static_cast<std::int64_t>(digits.size() - 1 - last) - static_cast<std::int64_t>(fractionLength);
    digits = digits.substr(first, last - first + 1);

    const auto digitCount = static_cast<std::int64_t>(digits.size());
    // The limits of a 38-digit mantissa with an exponent of -128 to 127: a value
    // with fewer digits may carry its missing trailing zeros in the mantissa.
    if (digitCount > maximumDigits || exponent < minimumExponent ||
        exponent > maximumExponent + maximumDigits - digitCount)
        return std::nullopt;

    Decimal result;
    result.m_negative = negative;
    result.m_digits = std::move(digits);
    result.m_exponent = static_cast<int>(exponent);
    return result;
}

std::optional<Decimal> Decimal::fromText(QStringView text)
{
    return fromText(std::string_view(text.toUtf8().toStdString()));
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return fromText(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

Decimal Decimal::fromInteger(std::int64_t value)
{
    return *fromText(std::to_string(value));
}

std::string Decimal::text() const
{
    if (isZero())
        return "0";
    std::string result = m_negative ? "-" : "";
    if (m_exponent >= 0)
        return result + m_digits + std::string(static_cast<std::size_t>(m_exponent), '0');
    const auto point = static_cast<std::int64_t>(m_digits.size()) + m_exponent;
    if (point > 0) {
        const auto split = static_cast<std::size_t>(point);
        return result + m_digits.substr(0, split) + '.' + m_digits.substr(split);
    }
    return result + "0." + std::string(static_cast<std::size_t>(-point), '0') + m_digits;
}

QString Decimal::toString() const
{
    return QString::fromStdString(text());
}

double Decimal::toDouble() const
{
    // from_chars, not strtod: the C locale of a Qt program follows the user's.
    const std::string plain = text();
    double value = 0;
    std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return value;
}

} // namespace ferrolune
