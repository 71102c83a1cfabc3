#include "core/json/JsonNumberToken.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace ferrolune {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipDigits(std::string_view text, std::size_t at)
{
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

// Decimal digits of a double's largest finite value before its point.
constexpr std::int64_t largestMagnitude = 308;

} // namespace

bool isAcceptedJsonNumber(std::string_view token)
{
    std::size_t at = token.starts_with('-') ? 1 : 0;
    const std::size_t integerStart = at;
    if (at < token.size() && token[at] == '0')
        ++at;
    else if (at < token.size() && isDigit(token[at]))
        at = skipDigits(token, at);
    else
        return false;
    const std::size_t integerEnd = at;
    std::size_t fractionStart = at;
    std::size_t fractionEnd = at;
    if (at < token.size() && token[at] == '.') {
        fractionStart = at + 1;
        fractionEnd = at = skipDigits(token, fractionStart);
        if (fractionEnd == fractionStart)
            return false;
    }
    std::int64_t exponent = 0;
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        const bool negative = at < token.size() && token[at] == '-';
        if (at < token.size() && (token[at] == '+' || token[at] == '-'))
            ++at;
        const std::size_t digits = at;
        // Saturates: past a billion the exponent alone decides.
        for (; at < token.size() && isDigit(token[at]); ++at)
            exponent = exponent < 1'000'000'000 ? exponent * 10 + (token[at] - '0') : exponent;
        if (at == digits)
            return false;
        if (negative)
            exponent = -exponent;
    }
    if (at != token.size())
        return false;

    // The power of ten of the first significant digit tells a finite value from an
    // overflowing one, except at the very edge of a double's range.
    std::int64_t magnitude = 0;
    const std::size_t leading = token.find_first_not_of("0.", integerStart);
    if (leading >= fractionEnd || token[leading] == 'e' || token[leading] == 'E')
        return true; // zero
    if (leading < integerEnd)
        magnitude = static_cast<std::int64_t>(integerEnd - leading) - 1 + exponent;
    else
        magnitude = -static_cast<std::int64_t>(leading - fractionStart) - 1 + exponent;
    if (magnitude != largestMagnitude)
        return magnitude < largestMagnitude;
    double value = 0;
    return std::from_chars(token.data(), token.data() + token.size(), value).ec == std::errc();
}

double jsonNumberValue(std::string_view token)
{
    double value = 0;
    // from_chars, not strtod: the C locale of a Qt program follows the user's.
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // Accepted numbers never overflow, so out of range means too small.
    if (error == std::errc::result_out_of_range)
        return token.starts_with('-') ? -0.0 : 0.0;
    // parseJson holds "-0" as the integer zero, which has no sign.
    if (value == 0 && token.find_first_of(".eE") == std::string_view::npos)
        return 0.0;
    return value;
}

} // namespace ferrolune
