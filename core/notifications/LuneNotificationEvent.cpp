#include "core/notifications/LuneNotificationEvent.h"

#include "core/continuity/IdleProjectDetector.h"
#include "core/continuity/ReminderPolicy.h"
#include "core/json/JsonEnum.h"
#include "core/model/LocalDateTime.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace ferrolune {

namespace {

using namespace Qt::StringLiterals;

void appendPiece(QByteArray& text, const QByteArray& piece)
{
    text += QByteArray::number(piece.size());
    text += ':';
    text += piece;
}

// The shortest text that reads back as the same double, always with a digit after the point.
QString secondsText(double seconds)
{
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    if (error != std::errc())
        return u"nan"_s;
    QString text = QString::fromLatin1(buffer.data(), static_cast<qsizetype>(end - buffer.data()));
    if (std::isfinite(seconds) && !text.contains(u'.'))
        text += u".0"_s;
    return text;
}

} // namespace

QString LuneNotificationEvent::key() const
{
    QByteArray text;
    appendPiece(text, QByteArray::fromStdString(std::string(rawValue(kind))));
    appendPiece(text, sourceID.toUtf8());
    appendPiece(text, occurrenceID.toUtf8());
    appendPiece(text, isDemo ? "demo"_ba : "personal"_ba);
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
    return u"ferrolune.notification."_s + QString::fromLatin1(digest);
}

LuneNotificationEvent LuneNotificationEvent::continuity(const ContinuityRecord& record)
{
    LuneNotificationEvent event;
    event.kind = LuneNotificationKind::continuityDue;
    event.sourceID = record.id;
    event.isDemo = record.isDemo;
    event.occurrenceID = secondsText(unixFromInstant(record.lastProgressAt)) + u'|' +
                         (record.remindAt ? secondsText(unixFromInstant(*record.remindAt)) : u"none"_s);
    event.occurredAt =
        record.remindAt ? *record.remindAt : record.lastProgressAt + ReminderPolicy::inactivityInterval;
    return event;
}

std::optional<LuneNotificationEvent> LuneNotificationEvent::idleProjects(const QList<IdleProject>& projects,
                                                                         int thresholdDays, Instant now,
                                                                         const QTimeZone& calendar)
{
    if (projects.isEmpty())
        return std::nullopt;
    Instant latest = -std::numeric_limits<double>::infinity();
    for (const IdleProject& project : projects)
        latest = std::max(latest, IdleProjectDetector::crossedAt(project, thresholdDays));
    if (!(latest <= now))
        return std::nullopt;
    const std::optional<QDateTime> local = localDateTime(latest, calendar);
    if (!local || !local->date().isValid())
        return std::nullopt;
    const QDate day = local->date();
    LuneNotificationEvent event;
    event.kind = LuneNotificationKind::idleProjects;
    event.sourceID = idleProjectsSourceID;
    event.occurrenceID = QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
    event.occurredAt = latest;
    return event;
}

} // namespace ferrolune
