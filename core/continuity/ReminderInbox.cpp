#include "core/continuity/ReminderInbox.h"

#include "core/continuity/ReminderPolicy.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace ferrolune {

ReminderInbox::ReminderInbox(QString fileURL) : m_repository(std::move(fileURL))
{
    reload();
}

std::unique_ptr<ReminderInboxInterface> ReminderInbox::clone() const
{
    return std::make_unique<ReminderInbox>(*this);
}

void ReminderInbox::reload()
{
    try {
        std::optional<ReminderAcknowledgementArchive> loaded;
        std::optional<QByteArray> bytes = m_repository.load(loaded);
        m_acknowledgements = loaded ? loaded->acknowledgements : QList<ReminderAcknowledgement>();
        m_persisted = std::move(bytes);
        m_storageError.reset();
    } catch (const ReminderInboxError& error) {
        m_storageError = error;
    } catch (...) {
        m_storageError = ReminderInboxError(ReminderInboxErrorCase::storageUnavailable);
    }
}

bool ReminderInbox::isAcknowledged(const ContinuityRecord& record) const
{
    const ReminderOccurrence occurrence = ReminderOccurrence::of(record);
    return std::any_of(m_acknowledgements.cbegin(), m_acknowledgements.cend(),
                       [&](const ReminderAcknowledgement& each) { return each.occurrence == occurrence; });
}

QList<ContinuityRecord> ReminderInbox::dueRecords(const QList<ContinuityRecord>& records,
                                                  const UserPreferences& preferences, Instant now,
                                                  const QTimeZone& calendar) const
{
    if (m_storageError)
        return {};
    QSet<ReminderOccurrence> handled;
    handled.reserve(m_acknowledgements.size());
    for (const ReminderAcknowledgement& acknowledgement : m_acknowledgements)
        handled.insert(acknowledgement.occurrence);
    const bool quiet = ReminderPolicy::isQuietTime(preferences, now, calendar);
    QList<ContinuityRecord> due;
    for (const ContinuityRecord& record : records) {
        if (ReminderPolicy::shouldRemind(record, preferences, now, quiet) &&
            !handled.contains(ReminderOccurrence::of(record)))
            due.append(record);
    }
    return due;
}

void ReminderInbox::check(const ContinuityRecord& record, const ReminderOccurrence& expected) const
{
    if (m_storageError)
        throw *m_storageError;
    if (ReminderOccurrence::of(record) != expected)
        throw ReminderInboxError(ReminderInboxErrorCase::occurrenceChanged);
}

void ReminderInbox::commit(const QByteArray& bytes, const ReminderAcknowledgementArchive& next)
{
    try {
        m_repository.write(bytes, m_persisted);
    } catch (const ReminderInboxError& error) {
        // A failed write leaves a trusted file behind; anything else keeps the inbox off it.
        if (error.reason() != ReminderInboxErrorCase::storageUnavailable)
            m_storageError = error;
        throw;
    } catch (...) {
        throw ReminderInboxError(ReminderInboxErrorCase::storageUnavailable);
    }
    m_persisted = bytes;
    m_acknowledgements = next.acknowledgements;
}

bool ReminderInbox::acknowledge(const ContinuityRecord& record, const ReminderOccurrence& expected,
                                const UserPreferences& preferences, Instant now, const QTimeZone& calendar)
{
    check(record, expected);
    if (isAcknowledged(record))
        return false;
    if (!std::isfinite(now) || !ReminderPolicy::shouldRemind(record, preferences, now, calendar))
        throw ReminderInboxError(ReminderInboxErrorCase::notDue);

    ReminderAcknowledgementArchive next;
    next.acknowledgements = m_acknowledgements;
    next.acknowledgements.removeIf([&](const ReminderAcknowledgement& each) {
        return each.occurrence.recordID == expected.recordID && each.occurrence.isDemo == expected.isDemo;
    });
    next.acknowledgements.append(ReminderAcknowledgement{expected, now});
    QList<ReminderAcknowledgement>& list = next.acknowledgements;
    // The oldest acknowledgements give way rather than the file refusing every new one.
    if (list.size() > ReminderAcknowledgementRepository::maximumEntries)
        list.remove(0, list.size() - ReminderAcknowledgementRepository::maximumEntries);
    QByteArray bytes = m_repository.encodeAnySize(next);
    while (bytes.size() > ReminderAcknowledgementRepository::maximumBytes && list.size() > 1) {
        // Drop about as many as the excess takes, at least one, then measure again.
        qsizetype excess = bytes.size() - ReminderAcknowledgementRepository::maximumBytes;
        qsizetype dropped = 0;
        while (excess > 0 && dropped < list.size() - 1) {
            excess -= static_cast<qsizetype>(dumpJson(encodeJson(list.at(dropped)), 2).size());
            ++dropped;
        }
        list.remove(0, dropped);
        bytes = m_repository.encodeAnySize(next);
    }
    if (bytes.size() > ReminderAcknowledgementRepository::maximumBytes)
        throw ReminderInboxError(ReminderInboxErrorCase::archiveTooLarge);
    commit(bytes, next);
    return true;
}

bool ReminderInbox::restore(const ContinuityRecord& record, const ReminderOccurrence& expected)
{
    check(record, expected);
    if (!isAcknowledged(record))
        return false;
    ReminderAcknowledgementArchive next;
    next.acknowledgements = m_acknowledgements;
    next.acknowledgements.removeIf(
        [&](const ReminderAcknowledgement& each) { return each.occurrence == expected; });
    commit(m_repository.encode(next), next);
    return true;
}

} // namespace ferrolune
