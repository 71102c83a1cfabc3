#include "core/continuity/IdleProjectRepository.h"

#include "core/continuity/IdleProjectDetector.h"

#include <QSet>
#include <cmath>

namespace ferrolune {

namespace {

bool decisionIsValid(const IdleProjectDecision& decision)
{
    const bool snoozed = decision.kind == IdleProjectDecision::Kind::snoozed;
    return decision.key.startsWith(QLatin1String("p-")) &&
           decision.key.toUtf8().size() <= IdleProjectRepository::maximumKeyBytes &&
           decision.displayName.toUtf8().size() <= IdleProjectRepository::maximumNameBytes &&
           std::isfinite(decision.decidedAt) && std::isfinite(decision.activityAtDecision) &&
           (!decision.until || std::isfinite(*decision.until)) && decision.until.has_value() == snoozed;
}

} // namespace

IdleProjectRepository::IdleProjectRepository(QString fileURL)
    : ContinuityArchiveFile(std::move(fileURL), maximumBytes, &IdleProjectRepository::validate)
{}

void IdleProjectRepository::validate(const IdleProjectArchive& archive)
{
    if (archive.schemaVersion != IdleProjectArchive::currentSchemaVersion)
        fail(Case::unsupportedVersion);
    if (!IdleProjectDetector::isThresholdChoice(archive.thresholdDays))
        fail(Case::invalidArchive);
    if (archive.decisions.size() > maximumEntries)
        fail(Case::archiveTooLarge);
    QSet<QString> keys;
    keys.reserve(archive.decisions.size());
    for (const IdleProjectDecision& decision : archive.decisions) {
        if (!decisionIsValid(decision) || keys.contains(decision.key))
            fail(Case::invalidArchive);
        keys.insert(decision.key);
    }
}

} // namespace ferrolune
