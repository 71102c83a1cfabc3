#include "core/json/InternetDateTime.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace ferrolune {

namespace {

constexpr int maximumOffsetMinutes = 18 * 60;
constexpr std::array<double, 16> powersOfTen{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The value of `count` digits at `at`, or -1 when one of them is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t index = at; index < at + count; ++index) {
        const char digit = text[index];
        if (digit < '0' || digit > '9')
            return -1;
        value = value * 10 + (digit - '0');
    }
    return value;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days.at(static_cast<std::size_t>(month - 1));
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(int year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t{era} * 146097 + dayOfEra - 719468;
}

} // namespace

std::optional<InternetDateTime::Parts> InternetDateTime::parts(std::string_view text,
                                                               std::size_t maximumFractionDigits)
{
    // "YYYY-MM-DDTHH:MM:SS" and at least a "Z" after it.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;

    std::size_t at = 19;
    double fraction = 0;
    if (text[at] == '.') {
        const std::size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        const std::size_t count = at - first;
        if (count == 0 || count > maximumFractionDigits)
            return std::nullopt;
        if (count <= 15) {
            // Both exact in a double, so the quotient is the nearest double to the decimal, as
            // the general reading below gives, without its cost for the usual milliseconds.
            std::int64_t whole = 0;
            for (std::size_t index = first; index < at; ++index)
                whole = whole * 10 + (text[index] - '0');
            fraction = static_cast<double>(whole) / powersOfTen[count];
        } else {
            // "0." and the digits, read as the nearest double; digits past the buffer change
            // nothing a double can hold.
            std::array<char, 40> buffer{'0', '.'};
            const std::size_t kept = std::min(count, buffer.size() - 2);
            text.copy(buffer.data() + 2, kept, first);
            std::from_chars(buffer.data(), buffer.data() + 2 + kept, fraction);
        }
    }

    int offsetMinutes = 0;
    const std::string_view zone = text.substr(at);
    if (zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':')
            return std::nullopt;
        const int offsetHours = digits(zone, 1, 2);
        const int offsetRest = digits(zone, 4, 2);
        if (offsetHours < 0 || offsetRest < 0 || offsetRest > 59)
            return std::nullopt;
        offsetMinutes = offsetHours * 60 + offsetRest;
        if (offsetMinutes > maximumOffsetMinutes)
            return std::nullopt;
        if (zone[0] == '-')
            offsetMinutes = -offsetMinutes;
    }

    return Parts{daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                     std::int64_t{offsetMinutes} * 60,
                 fraction};
}

std::optional<Instant> InternetDateTime::parse(std::string_view text)
{
    const auto read = parts(text);
    if (!read)
        return std::nullopt;
    return instantFromUnix(static_cast<double>(read->unixSeconds) + read->fraction);
}

std::optional<Instant> InternetDateTime::parse(QStringView text)
{
    // Every accepted text is ASCII; anything else fails on the bytes as it would on the letters.
    const QByteArray bytes = text.toUtf8();
    return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace ferrolune
