#pragma once

#include "hooksupport/Instant.h"

#include <QByteArray>
#include <QTimeZone>
#include <cstdint>
#include <optional>

namespace ferrolune {

// Local days in one time zone: where a day starts and how many days lie between two moments.
// Days are counted on the date, so a day of 23 or 25 hours is still one day, and a date whose
// midnight does not exist starts at its first moment.
class Calendar final
{
public:
    // The system's zone, which follows TZ.
    Calendar();
    explicit Calendar(QTimeZone zone);

    const QTimeZone& timeZone() const { return m_zone; }
    QByteArray identifier() const { return m_zone.id(); }

    // The first moment of the local day holding `instant`.
    std::optional<Instant> startOfDay(Instant instant) const;
    // The first moment of the local day `days` after the one holding `instant`.
    std::optional<Instant> addingDays(Instant instant, int days) const;
    // Local dates from the day of `from` to the day of `to` (negative when `to` is earlier).
    std::optional<std::int64_t> daysBetween(Instant from, Instant to) const;

    friend bool operator==(const Calendar& left, const Calendar& right)
    {
        return left.m_zone == right.m_zone;
    }

private:
    QTimeZone m_zone;
};

} // namespace ferrolune
