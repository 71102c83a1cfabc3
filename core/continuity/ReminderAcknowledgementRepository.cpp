#include "core/continuity/ReminderAcknowledgementRepository.h"

#include <QSet>
#include <cmath>

namespace ferrolune {

namespace {

[[noreturn]] void fail(ReminderInboxErrorCase reason)
{
    throw ReminderInboxError(reason);
}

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
    : m_file(std::move(fileURL), maximumBytes, &ReminderAcknowledgementRepository::validate)
{}

std::optional<ReminderAcknowledgementArchive> ReminderAcknowledgementRepository::load() const
{
    return m_file.load();
}

void ReminderAcknowledgementRepository::save(
    const ReminderAcknowledgementArchive& archive,
    const std::optional<ReminderAcknowledgementArchive>& expected) const
{
    m_file.save(archive, expected);
}

QByteArray ReminderAcknowledgementRepository::encode(const ReminderAcknowledgementArchive& archive) const
{
    return m_file.encode(archive);
}

QByteArray
ReminderAcknowledgementRepository::encodeAnySize(const ReminderAcknowledgementArchive& archive) const
{
    return m_file.encodeAnySize(archive);
}

void ReminderAcknowledgementRepository::write(
    const QByteArray& bytes, const std::optional<ReminderAcknowledgementArchive>& expected) const
{
    m_file.write(bytes, expected);
}

void ReminderAcknowledgementRepository::validate(const ReminderAcknowledgementArchive& archive)
{
    if (archive.schemaVersion != ReminderAcknowledgementArchive::currentSchemaVersion)
        fail(ReminderInboxErrorCase::unsupportedVersion);
    if (archive.acknowledgements.size() > maximumEntries)
        fail(ReminderInboxErrorCase::archiveTooLarge);
    // One acknowledgement per record and mode.
    QSet<std::pair<QString, bool>> scopes;
    scopes.reserve(archive.acknowledgements.size());
    for (const ReminderAcknowledgement& acknowledgement : archive.acknowledgements) {
        const std::pair<QString, bool> scope(acknowledgement.occurrence.recordID,
                                             acknowledgement.occurrence.isDemo);
        if (!acknowledgementIsValid(acknowledgement) || scopes.contains(scope))
            fail(ReminderInboxErrorCase::invalidArchive);
        scopes.insert(scope);
    }
}

} // namespace ferrolune
