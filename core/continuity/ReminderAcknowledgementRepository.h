#pragma once

#include "core/continuity/ContinuityArchiveFile.h"
#include "core/continuity/ReminderAcknowledgementArchive.h"
#include "core/continuity/ReminderInboxError.h"

namespace ferrolune {

// Reads, checks and replaces reminder-acknowledgements.json. Every failure is a
// ReminderInboxError and leaves the file as it was.
class ReminderAcknowledgementRepository final
    : public ContinuityArchiveFile<ReminderAcknowledgementArchive, ReminderInboxError>
{
public:
    static constexpr qint64 maximumBytes = 2097152;
    static constexpr qsizetype maximumEntries = 10000;
    static constexpr qsizetype maximumRecordIDBytes = 4096;

    explicit ReminderAcknowledgementRepository(QString fileURL);

    // The content rules of the file.
    static void validate(const ReminderAcknowledgementArchive& archive);
};

} // namespace ferrolune
