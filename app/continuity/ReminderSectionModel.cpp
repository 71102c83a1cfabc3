/*
 * Works out what the reminder footer shows for one record id and hands the user's actions to the
 * store. The record is looked up again for each answer, so no copy can go stale between two ticks.
 * Whether a reminder is due, and which occurrence is acknowledged or restored, is judged on the
 * effective form that takes the sessions into account, while the follow-up menu writes from the
 * stored form. Those writing actions do nothing without a record or while canEdit() is false.
 */
#include "app/continuity/ReminderSectionModel.h"

#include "app/continuity/ContinuityPage.h"
#include "core/continuity/ReminderPolicy.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <array>

namespace ferrolune {

using namespace Qt::StringLiterals;
using State = ContinuityRecord::State;

ReminderSectionModel::ReminderSectionModel(QObject* parent) : ContinuityStoreModel(parent) {}

ReminderSectionModel::Controls ReminderSectionModel::controls(const WorkbenchState& state,
                                                              const ContinuityRecord& record, Instant now,
                                                              const QTimeZone& calendar)
{
    if (state.page<ContinuityIntents>().reminderError)
        return Controls::unavailable;
    // Tested before the due check, so a record that would still count as due reads as handled once
    // it is acknowledged.
    if (state.page<ContinuityIntents>().acknowledgedRecordIDs.contains(record.id))
        return Controls::handled;
    const ContinuityRecord effective = ReminderPolicy::effectiveRecord(record, state.sessions.sessions);
    if (ReminderPolicy::shouldRemind(effective, state.page<ContinuityIntents>().preferences, now, calendar))
        return Controls::due;
    return Controls::hidden;
}

void ReminderSectionModel::setRecordID(const QString& id)
{
    if (m_recordID == id)
        return;
    m_recordID = id;
    Q_EMIT recordIDChanged();
    Q_EMIT changed();
}

void ReminderSectionModel::setTimeZone(const QTimeZone& zone)
{
    m_zone = zone;
    // The zone takes part in the due check, so the controls have to be read again.
    Q_EMIT changed();
}

std::optional<ContinuityRecord> ReminderSectionModel::storedRecord() const
{
    return visibleRecord(m_recordID);
}

std::optional<ContinuityRecord> ReminderSectionModel::effectiveRecord() const
{
    const auto stored = storedRecord();
    if (!stored)
        return std::nullopt;
    // Relies on a found record implying that m_store is set; the other methods that start from
    // storedRecord() do the same.
    return ReminderPolicy::effectiveRecord(*stored, m_store->state().sessions.sessions);
}

QString ReminderSectionModel::controls() const
{
    const auto record = storedRecord();
    if (!record)
        return u"hidden"_s;
    // The four-argument overload decides; this one only supplies the current state and turns the
    // result into the string the view compares.
    switch (controls(m_store->state(), *record, m_store->now(), m_zone)) {
    case Controls::unavailable:
        return u"unavailable"_s;
    case Controls::handled:
        return u"handled"_s;
    case Controls::due:
        return u"due"_s;
    case Controls::hidden:
        break;
    }
    return u"hidden"_s;
}

QString ReminderSectionModel::errorText() const
{
    if (!m_store || !m_store->state().page<ContinuityIntents>().reminderError)
        return {};
    return ContinuityPage::reminderErrorText(*m_store->state().page<ContinuityIntents>().reminderError);
}

bool ReminderSectionModel::canEdit() const
{
    return m_store && !m_store->state().detail.storageError;
}

QString ReminderSectionModel::reminderLine() const
{
    const auto record = storedRecord();
    if (!record || !record->remindAt)
        return {};
    return LuneL(u"提醒时间 · {0}"_s, m_store->state().settings.dateTimeText(*record->remindAt));
}

QString ReminderSectionModel::openTarget() const
{
    const auto record = storedRecord();
    if (!record)
        return {};
    // The order of the record's linked ids decides, not that of the sessions: with links b, a and
    // sessions a, b the answer is b.
    for (const QString& id : record->sourceSessionIDs) {
        for (const AgentSession& session : m_store->state().sessions.sessions) {
            if (session.id == id)
                return id;
        }
    }
    return {};
}

QStringList ReminderSectionModel::menuItems() const
{
    // The positions must match the states array in chooseMenuItem(), so an item moved or added
    // here has to move there too.
    return {LuneL(u"明天提醒我"_s), LuneL(u"选择提醒时间…"_s), LuneL(u"先搁置"_s), LuneL(u"标记已收尾"_s),
            LuneL(u"重新关注"_s)};
}

void ReminderSectionModel::tick()
{
    Q_EMIT changed();
}

void ReminderSectionModel::acknowledge()
{
    // The occurrence is built from the effective record, the same form controls() judges.
    // restore() builds it the same way, so both name the same occurrence while the record and its
    // sessions stay unchanged.
    if (const auto record = effectiveRecord(); record && canEdit())
        m_store->continuity().acknowledgeReminder(record->id, ReminderOccurrence::of(*record));
}

void ReminderSectionModel::restore()
{
    if (const auto record = effectiveRecord(); record && canEdit())
        m_store->continuity().restoreReminder(record->id, ReminderOccurrence::of(*record));
}

void ReminderSectionModel::reload()
{
    // canEdit() is not asked, so reloading the inbox stays available while a storage error blocks
    // edits.
    if (m_store)
        m_store->continuity().reloadReminderInbox();
}

void ReminderSectionModel::openLinked()
{
    // A non-empty target comes only from a found record, which is why m_store is not tested again.
    if (const QString target = openTarget(); !target.isEmpty())
        m_store->continuity().openSession(target);
}

void ReminderSectionModel::openNotificationSettings()
{
    if (!m_store)
        return;
    // The page is set before the settings are shown, so they are already on notifications when
    // they appear.
    m_store->window().setSettingsDestination(LuneSettingsPage::notifications);
    m_store->window().setShowSettings(true);
}

void ReminderSectionModel::chooseMenuItem(int index)
{
    const auto record = storedRecord();
    if (!record || !canEdit())
        return;
    // Always the stored record: a progress time taken over from a session is never written back.
    static const std::array<std::optional<State>, 5> states{State::snoozed, std::nullopt, State::parked,
                                                            State::completed, State::active};
    // A negative index must be stopped before the cast to an unsigned type, where -1 would become
    // a huge position and at() would throw.
    if (index < 0 || index >= int(states.size()))
        return;
    // The entry without a state marks the item that chooses a time: index 1 writes nothing and
    // emits scheduleRequested, while index 3 stores completed.
    if (const auto state = states.at(std::size_t(index)))
        m_store->continuity().setRecordState(*record, *state);
    else
        Q_EMIT scheduleRequested(record->id);
}

} // namespace ferrolune
