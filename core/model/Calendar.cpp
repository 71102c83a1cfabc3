#include "core/model/Calendar.h"

#include <QDateTime>
#include <cmath>

namespace ferrolune {

namespace {

std::optional<QDate> localDate(Instant instant, const QTimeZone& zone)
{
    if (!std::isfinite(instant))
        return std::nullopt;
    const double unixMs = std::floor(unixFromInstant(instant) * 1000.0);
    // Beyond a few hundred thousand years QDateTime has no date.
    if (std::fabs(unixMs) > 8.0e15)
        return std::nullopt;
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unixMs), zone);
    if (!moment.isValid())
        return std::nullopt;
    return moment.date();
}

std::optional<Instant> dayStart(QDate date, const QTimeZone& zone)
{
    const QDateTime start = date.startOfDay(zone);
    if (!date.isValid() || !start.isValid())
        return std::nullopt;
    return instantFromUnix(static_cast<double>(start.toMSecsSinceEpoch()) / 1000.0);
}

} // namespace

Calendar::Calendar() : m_zone(QTimeZone::systemTimeZone()) {}

Calendar::Calendar(QTimeZone zone) : m_zone(zone.isValid() ? std::move(zone) : QTimeZone::utc()) {}

std::optional<Instant> Calendar::startOfDay(Instant instant) const
{
    return addingDays(instant, 0);
}

std::optional<Instant> Calendar::addingDays(Instant instant, int days) const
{
    const std::optional<QDate> date = localDate(instant, m_zone);
    if (!date)
        return std::nullopt;
    return dayStart(date->addDays(days), m_zone);
}

std::optional<std::int64_t> Calendar::daysBetween(Instant from, Instant to) const
{
    const std::optional<QDate> first = localDate(from, m_zone);
    const std::optional<QDate> second = localDate(to, m_zone);
    if (!first || !second)
        return std::nullopt;
    return first->daysTo(*second);
}

} // namespace ferrolune
