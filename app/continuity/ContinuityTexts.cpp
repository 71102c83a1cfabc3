#include "app/continuity/ContinuityTexts.h"

#include "core/localization/LuneLocalization.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

bool english()
{
    return LuneLocalization::shared().resolvedLanguage() == LuneLanguage::english;
}

// The date and time of `date` in the local zone, written with `dateFormat` in the interface
// language.
template <typename Format> QString dateAndTime(Instant date, Format dateFormat)
{
    if (!std::isfinite(date))
        return {};
    const QDateTime local =
        QDateTime::fromSecsSinceEpoch(qint64(std::floor(date + unixEpochToReferenceSeconds))).toLocalTime();
    const QLocale locale = english() ? QLocale(QLocale::English) : QLocale(QLocale::Chinese);
    return locale.toString(local.date(), dateFormat) + u' ' +
           locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace

namespace ContinuityTexts {

QString fullDateShortTime(Instant date)
{
    return dateAndTime(date, QLocale::LongFormat);
}

QString shortDateShortTime(Instant date)
{
    // The abbreviated style: the month's short name, or the Chinese date without a weekday.
    return dateAndTime(date, english() ? u"MMM d, yyyy"_s : u"yyyy年M月d日"_s);
}

} // namespace ContinuityTexts

} // namespace ferrolune
