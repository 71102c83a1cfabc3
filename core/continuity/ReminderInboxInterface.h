#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/continuity/ReminderInboxError.h"
#include "core/continuity/ReminderOccurrence.h"
#include "core/continuity/UserPreferences.h"

#include <QList>
#include <QTimeZone>
#include <memory>
#include <optional>

namespace ferrolune {

// The acknowledged reminder occurrences over reminder-acknowledgements.json. A value: the
// store changes a clone and publishes it once the write succeeded. `calendar` is the time zone
// whose days and quiet hours apply.
class ReminderInboxInterface
{
public:
    virtual ~ReminderInboxInterface() = default;

    [[nodiscard]] virtual std::unique_ptr<ReminderInboxInterface> clone() const = 0;

    // Set when the file could not be read or written; the inbox then refuses writes.
    [[nodiscard]] virtual std::optional<ReminderInboxError> storageError() const = 0;
    // The records, in the given order, whose reminder is due at `now` and not acknowledged.
    [[nodiscard]] virtual QList<ContinuityRecord> dueRecords(const QList<ContinuityRecord>& records,
                                                             const UserPreferences& preferences, Instant now,
                                                             const QTimeZone& calendar) const = 0;
    // Whether the record's current occurrence was acknowledged; answers also while storageError
    // is set.
    [[nodiscard]] virtual bool isAcknowledged(const ContinuityRecord& record) const = 0;
    // Throws ReminderInboxError; false when that occurrence was already acknowledged.
    virtual bool acknowledge(const ContinuityRecord& record, const ReminderOccurrence& expected,
                             const UserPreferences& preferences, Instant now, const QTimeZone& calendar) = 0;
    // Throws ReminderInboxError; false when `expected` was not acknowledged.
    virtual bool restore(const ContinuityRecord& record, const ReminderOccurrence& expected) = 0;
    // Re-reads the file; success clears storageError.
    virtual void reload() = 0;

protected:
    ReminderInboxInterface() = default;
    ReminderInboxInterface(const ReminderInboxInterface&) = default;
    ReminderInboxInterface& operator=(const ReminderInboxInterface&) = default;
};

} // namespace ferrolune
