#include "core/continuity/ReminderAcknowledgementRepository.h"

#include <QSet>
#include <cmath>

namespace ferrolune {

namespace {

bool acknowledgementIsValid(const ReminderAcknowledgement& acknowledgement)
{
    const ReminderOccurrence& occurrence = acknowledgement.occurrence;
    return !occurrence.recordID.trimmed().isEmpty() &&
           occurrence.recordID.toUtf8().size() <= ReminderAcknowledgementRepository::maximumRecordIDBytes &&
           std::isfinite(occurrence.lastProgressAt) &&
           (!occurrence.remindAt || std::isfinite(*occurrence.remindAt)) &&
           std::isfinite(acknowledgement.acknowledgedAt);
}

} // namespace

ReminderAcknowledgementRepository::ReminderAcknowledgementRepository(QString fileURL)
    : ContinuityArchiveFile(std::move(fileURL), maximumBytes, &ReminderAcknowledgementRepository::validate)
{}

void ReminderAcknowledgementRepository::validate(const ReminderAcknowledgementArchive& archive)
{
    if (archive.schemaVersion != ReminderAcknowledgementArchive::currentSchemaVersion)
        fail(Case::unsupportedVersion);
    if (archive.acknowledgements.size() > maximumEntries)
        fail(Case::archiveTooLarge);
    // One acknowledgement per record and mode.
    QSet<std::pair<QString, bool>> scopes;
    scopes.reserve(archive.acknowledgements.size());
    for (const ReminderAcknowledgement& acknowledgement : archive.acknowledgements) {
        const std::pair<QString, bool> scope(acknowledgement.occurrence.recordID,
                                             acknowledgement.occurrence.isDemo);
        if (!acknowledgementIsValid(acknowledgement) || scopes.contains(scope))
            fail(Case::invalidArchive);
        scopes.insert(scope);
    }
}

} // namespace ferrolune
