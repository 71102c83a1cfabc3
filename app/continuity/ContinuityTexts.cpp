#include "app/continuity/ContinuityTexts.h"

#include "core/localization/LuneLocalization.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

QLocale interfaceLocale()
{
    return LuneLocalization::shared().resolvedLanguage() == LuneLanguage::english ? QLocale(QLocale::English)
                                                                                  : QLocale(QLocale::Chinese);
}

QString dateAndTime(Instant date, QLocale::FormatType dateFormat)
{
    if (!std::isfinite(date))
        return {};
    const QDateTime local =
        QDateTime::fromSecsSinceEpoch(qint64(std::floor(date + unixEpochToReferenceSeconds))).toLocalTime();
    const QLocale locale = interfaceLocale();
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
    return dateAndTime(date, QLocale::ShortFormat);
}

} // namespace ContinuityTexts

} // namespace ferrolune
