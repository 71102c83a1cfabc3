#pragma once

#include "core/continuity/ReminderAcknowledgementRepository.h"
#include "core/continuity/ReminderInboxInterface.h"

namespace ferrolune {

// The reminder occurrences the user handled, over reminder-acknowledgements.json, and the
// records whose reminders are due and not yet handled. A value: a failed operation leaves it
// as it was. While the file cannot be trusted nothing is listed as due and nothing is written.
class ReminderInbox final : public ReminderInboxInterface
{
public:
    // Reads the file at once; a failure ends in storageError.
    explicit ReminderInbox(QString fileURL);

    std::unique_ptr<ReminderInboxInterface> clone() const override;

    std::optional<ReminderInboxError> storageError() const override { return m_storageError; }
    const QList<ReminderAcknowledgement>& acknowledgements() const { return m_acknowledgements; }
    bool canWrite() const { return !m_storageError; }

    // Answers from memory, also while storageError is set.
    bool isAcknowledged(const ContinuityRecord& record) const override;
    QList<ContinuityRecord> dueRecords(const QList<ContinuityRecord>& records,
                                       const UserPreferences& preferences, Instant now,
                                       const QTimeZone& calendar) const override;
    // Keeps one acknowledgement per record and mode, its newest; the oldest of other records give
    // way when the file would grow past its limits.
    bool acknowledge(const ContinuityRecord& record, const ReminderOccurrence& expected,
                     const UserPreferences& preferences, Instant now, const QTimeZone& calendar) override;
    bool restore(const ContinuityRecord& record, const ReminderOccurrence& expected) override;
    void reload() override;

private:
    void check(const ContinuityRecord& record, const ReminderOccurrence& expected) const;
    // Writes `bytes` of `next`; a file that cannot be trusted any more is remembered as such.
    void commit(const QByteArray& bytes, const ReminderAcknowledgementArchive& next);

    std::optional<ReminderInboxError> m_storageError;
    QList<ReminderAcknowledgement> m_acknowledgements;
    ReminderAcknowledgementRepository m_repository;
    // The bytes the file held when last read or written; nothing when there was no file.
    std::optional<QByteArray> m_persisted;
};

} // namespace ferrolune
