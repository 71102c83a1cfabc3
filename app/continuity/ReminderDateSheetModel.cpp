/*
 * Keeps one chosen minute as an Instant, a count of seconds, and converts it to zoned calendar
 * parts and back for display and editing. Setting the record id copies the record and seeds the
 * selection, and later edits from the calendar or clock pass through setSelectedDate(). The
 * message, canSave() and save() look the record up in the store again, so they judge its present
 * form and not the copy. A failed save leaves its text in m_saveError until the selection is set
 * again or another record is opened.
 */
#include "app/continuity/ReminderDateSheetModel.h"

#include "core/continuity/ReminderPolicy.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

QDateTime inZone(Instant date, const QTimeZone& zone)
{
    // The floor is taken in milliseconds so that moments before 1970 also round down: -0.5 ms
    // becomes -1, where a plain cast would give 0.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor((date + unixEpochToReferenceSeconds) * 1000)),
                                          zone);
}

Instant instantOf(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000 - unixEpochToReferenceSeconds;
}

} // namespace

ReminderDateSheetModel::ReminderDateSheetModel(QObject* parent) : ContinuityStoreModel(parent) {}

Instant ReminderDateSheetModel::minuteStart(Instant date, const QTimeZone& zone)
{
    // A non-finite value cannot be cast to milliseconds and comes back unchanged; validation(),
    // canSave() and save() each test for it themselves.
    if (!std::isfinite(date))
        return date;
    QDateTime local = inZone(date, zone);
    if (!local.isValid())
        return date;
    // Rebuilding the time from hour and minute drops seconds and milliseconds: 14:05:37.250
    // becomes 14:05:00.000.
    local.setTime(QTime(local.time().hour(), local.time().minute()));
    return instantOf(local);
}

Instant ReminderDateSheetModel::initialDate(const ContinuityRecord& record, Instant now,
                                            const QTimeZone& zone)
{
    // addDays() moves the calendar day in the zone and keeps the clock time, which adding 86400
    // seconds would not do across a daylight-saving change. The fixed day length serves only when
    // the zoned date is invalid.
    const QDateTime tomorrow = inZone(now, zone).addDays(1);
    const Instant fallback = minuteStart(tomorrow.isValid() ? instantOf(tomorrow) : now + 86400, zone);
    if (record.remindAt) {
        const Instant proposed = minuteStart(*record.remindAt, zone);
        // The comparison uses the rounded minute: a reminder at 10:00:40 seen at 10:00:20 rounds
        // to 10:00:00, is no longer ahead, and gives way to tomorrow's proposal.
        if (proposed > now)
            return proposed;
    }
    return fallback;
}

Instant ReminderDateSheetModel::now() const
{
    return m_store ? m_store->now() : 0;
}

void ReminderDateSheetModel::setRecordID(const QString& id)
{
    // The selection is seeded only when the id changes, so opening the same record afresh needs
    // another id, such as the empty one, in between.
    if (m_recordID == id)
        return;
    m_recordID = id;
    m_saveError.reset();
    // Cleared before the lookup so that an id without a visible record does not keep the previous
    // record's title.
    m_record = {};
    if (const auto record = visibleRecord(id)) {
        m_record = *record;
        m_selected = initialDate(m_record, now(), m_zone);
    }
    Q_EMIT recordIDChanged();
    Q_EMIT changed();
}

std::optional<ContinuityRecord> ReminderDateSheetModel::latestRecord() const
{
    return m_recordID.isEmpty() ? std::nullopt : visibleRecord(m_record.id, m_record.isDemo);
}

QString ReminderDateSheetModel::recordTitle() const
{
    const auto latest = latestRecord();
    // The copy taken on opening keeps the title readable after the record has left the list.
    return latest ? latest->title : m_record.title;
}

void ReminderDateSheetModel::setSelectedDate(double date)
{
    const Instant minute = minuteStart(date, m_zone);
    // Choosing the same minute again still goes through while a save error is shown, because that
    // is what clears the error.
    if (minute == m_selected && !m_saveError)
        return;
    m_selected = minute;
    m_saveError.reset();
    Q_EMIT changed();
}

ReminderDateParts ReminderDateSheetModel::parts() const
{
    const QDateTime local = inZone(m_selected, m_zone);
    return {.year = local.date().year(),
            .month = local.date().month(),
            .day = local.date().day(),
            .hour = local.time().hour(),
            .minute = local.time().minute()};
}

void ReminderDateSheetModel::setDay(int year, int month, int day)
{
    const QDateTime local = inZone(m_selected, m_zone);
    // The clock time is kept and only the day moves. A day that does not exist, such as 31 April,
    // makes the value invalid and leaves the selection as it was.
    const QDateTime chosen(QDate(year, month, day), local.time(), m_zone);
    if (chosen.isValid())
        setSelectedDate(instantOf(chosen));
}

void ReminderDateSheetModel::setTime(int hour, int minute)
{
    const QDateTime local = inZone(m_selected, m_zone);
    const QDateTime chosen(local.date(), QTime(hour, minute), m_zone);
    if (chosen.isValid())
        setSelectedDate(instantOf(chosen));
}

std::pair<QString, QString> ReminderDateSheetModel::validation(Instant at) const
{
    const auto warning = u"warning"_s;
    // The order of the checks is the priority of the messages: a failed save hides everything
    // else, then come storage, a vanished record and finally the chosen time.
    if (m_saveError)
        return {*m_saveError, warning};
    if (!m_store)
        return {};
    const WorkbenchState& state = m_store->state();
    if (state.detail.storageError)
        return {LuneL(u"本地记录目前无法保存。原记录仍保留，请取消后处理存储问题。"_s), warning};
    if (!latestRecord())
        return {LuneL(u"这条记录已不在当前列表，请取消后重新打开。"_s), warning};
    // From here the time can be saved; disabled reminders and quiet hours only change the wording
    // and do not affect canSave().
    if (std::isfinite(m_selected) && m_selected > at) {
        const UserPreferences& preferences = state.page<ContinuityIntents>().preferences;
        if (!preferences.remindersEnabled)
            return {LuneL(u"当前已关闭提醒。时间仍会保存，开启设置中的提醒后才会显示。"_s), u"amber"_s};
        if (ReminderPolicy::isQuietTime(preferences, m_selected, m_zone))
            return {LuneL(u"所选时间在免打扰时段内，将在免打扰结束后于应用内显示。"_s), u"note"_s};
        return {LuneL(u"保存后，状态设为“稍后提醒”。"_s), u"note"_s};
    }
    return {LuneL(u"请选择晚于当前时间的日期和时间。"_s), warning};
}

QString ReminderDateSheetModel::message() const
{
    return validation(now()).first;
}

QString ReminderDateSheetModel::messageKind() const
{
    return validation(now()).second;
}

bool ReminderDateSheetModel::canSave() const
{
    // The same conditions that save() checks again, since the clock and the store can move on in
    // between. An earlier save error is not among them, so a retry stays possible.
    return m_store && std::isfinite(m_selected) && m_selected > now() &&
           !m_store->state().detail.storageError && latestRecord().has_value();
}

void ReminderDateSheetModel::tick()
{
    // No data changes here; the signal makes bound views read message and canSave again, so a
    // minute that has just passed turns into a warning without any input.
    Q_EMIT changed();
}

bool ReminderDateSheetModel::save()
{
    if (!m_store)
        return false;
    // One reading of the clock serves both the comparison and savedAt.
    const Instant at = now();
    const auto fail = [this](const QString& message) {
        m_saveError = message;
        Q_EMIT changed();
        return false;
    };
    if (!std::isfinite(m_selected) || m_selected <= at)
        return fail(LuneL(u"所选时间已过去，请重新选择未来时间。"_s));
    if (m_store->state().detail.storageError)
        return fail(LuneL(u"本地记录目前无法保存，原提醒时间未改动。"_s));
    auto latest = latestRecord();
    if (!latest)
        return fail(LuneL(u"这条记录已不在当前列表，请取消后重新打开。"_s));
    // The store's current copy: edits made elsewhere while the sheet was open stay.
    latest->state = ContinuityRecord::State::snoozed;
    latest->remindAt = m_selected;
    latest->savedAt = at;
    // On failure the record is not opened and false keeps the sheet up with the error text.
    if (!m_store->continuity().saveReminderTime(*latest))
        return fail(LuneL(u"未能保存提醒时间，原记录未改动。请重试或取消。"_s));
    m_store->continuity().openRecord(latest->id);
    return true;
}

QString ReminderDateSheetModel::locale()
{
    return LuneLocalization::shared().resolvedLanguage() == LuneLanguage::english ? u"en_US"_s : u"zh_CN"_s;
}

QString ReminderDateSheetModel::monthTitle() const
{
    const ReminderDateParts shown = parts();
    return monthTitle(shown.year, shown.month);
}

QString ReminderDateSheetModel::monthTitle(int year, int month)
{
    // Qt's calendar writes the month's name before the year in every language ("十二月 2026").
    if (LuneLocalization::shared().resolvedLanguage() != LuneLanguage::english)
        return QString::number(year) + u'年' + QString::number(month) + u'月';
    return QLocale(locale()).standaloneMonthName(month) + u' ' + QString::number(year);
}

} // namespace ferrolune
