/*
 * Turns a task's run time into the label beside it. `label` takes the seconds from
 * `LiveTaskDetail::elapsed`, words an ended run differently from an open one and puts the start
 * time in the tooltip; an unusable run time gives a dash.
 */
#include "core/panel/CompactTaskDuration.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// 2^63: the first run time that no longer fits a signed 64-bit count of seconds.
constexpr double secondsLimit = 9223372036854775808.0;

// The format follows the interface's locale, while the time is given in the system's time zone. Qt
// counts milliseconds from the Unix epoch, hence the conversion and the factor of 1000.
QString startText(Instant start)
{
    const QLocale locale = LuneLocalization::shared().locale();
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(std::llround(unixFromInstant(start) * 1000),
                                                          QTimeZone::systemTimeZone());
    return locale.toString(date.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(date.time(), QLocale::ShortFormat);
}

} // namespace

bool CompactTaskDuration::counts(const LiveTaskDetail& task)
{
    return task.runStartedAt && !task.runEndedAt;
}

QString CompactTaskDuration::timeText(std::int64_t seconds)
{
    const auto pad = [](std::int64_t value) { return QString::number(value).rightJustified(2, u'0'); };
    // The leading unit is not padded: 65 gives "1:05" and 3725 gives "1:02:05".
    if (seconds < 3600)
        return QString::number(seconds / 60) + u':' + pad(seconds % 60);
    return QString::number(seconds / 3600) + u':' + pad(seconds / 60 % 60) + u':' + pad(seconds % 60);
}

CompactTaskDuration CompactTaskDuration::label(const LiveTaskDetail& task, Instant at)
{
    const std::optional<double> elapsed = task.elapsed(at);
    // Must come before the cast below: converting a double that is not finite or does not fit the
    // integer type is undefined behaviour. The limit itself is already too large, hence `>=`.
    if (!elapsed || !std::isfinite(*elapsed) || *elapsed < 0 || *elapsed >= secondsLimit)
        return {QString(u'\u2014'), LuneL(u"本任务运行时长尚未确认"_s), true};
    const auto seconds = static_cast<std::int64_t>(*elapsed);
    const QString prefix = task.runEndedAt ? LuneL(u"用时 "_s) : LuneL(u"已运行 "_s);
    const QString toolTip = task.runStartedAt ? LuneL(u"本轮开始于 "_s) + startText(*task.runStartedAt)
                                              : LuneL(u"本轮运行时长"_s);
    return {prefix + timeText(seconds), toolTip, false};
}

} // namespace ferrolune
