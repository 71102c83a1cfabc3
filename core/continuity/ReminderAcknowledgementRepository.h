#pragma once

#include "core/continuity/ContinuityArchiveFile.h"
#include "core/continuity/ReminderAcknowledgementArchive.h"
#include "core/continuity/ReminderInboxError.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// Reads, checks and replaces reminder-acknowledgements.json. Every failure is a
// ReminderInboxError and leaves the file as it was.
class ReminderAcknowledgementRepository final
{
public:
    static constexpr qint64 maximumBytes = 2097152;
    static constexpr qsizetype maximumEntries = 10000;
    static constexpr qsizetype maximumRecordIDBytes = 4096;

    explicit ReminderAcknowledgementRepository(QString fileURL);

    const QString& fileURL() const { return m_file.path(); }

    // Nothing when no file exists.
    std::optional<ReminderAcknowledgementArchive> load() const;
    void save(const ReminderAcknowledgementArchive& archive,
              const std::optional<ReminderAcknowledgementArchive>& expected) const;
    // The two halves of save: the checked bytes of an archive, and their replacing the file.
    QByteArray encode(const ReminderAcknowledgementArchive& archive) const;
    // Without the size limit.
    QByteArray encodeAnySize(const ReminderAcknowledgementArchive& archive) const;
    void write(const QByteArray& bytes, const std::optional<ReminderAcknowledgementArchive>& expected) const;

    static void validate(const ReminderAcknowledgementArchive& archive);

private:
    ContinuityArchiveFile<ReminderAcknowledgementArchive, ReminderInboxError> m_file;
};

} // namespace ferrolune
