/*
 * Builds snapshots and judges how long their stored phase may be believed. make fills in a missing
 * expiry, and freshIn then tests a time against the window from the reference instant, less a
 * tolerance, to that expiry. isFresh and decideAt share this test, so they cannot disagree about a
 * moment.
 */
#include "core/codex/activity/CodexActivitySnapshot.h"

#include "core/model/FutureTolerance.h"

namespace ferrolune {

CodexActivitySnapshot CodexActivitySnapshot::make(Fields fields)
{
    CodexActivitySnapshot snapshot;
    snapshot.phase = fields.phase;
    snapshot.lastActivityAt = fields.lastActivityAt;
    snapshot.observedAt = fields.observedAt;
    snapshot.evidenceLabel = std::move(fields.evidenceLabel);
    snapshot.model = std::move(fields.model);
    snapshot.modelReportedAt = fields.modelReportedAt;
    snapshot.expiresAt = fields.expiresAt;
    // Observed at 100, a running phase expires at 160 and another known phase at 220. An unknown
    // phase gets no expiry and so is never fresh.
    if (!snapshot.expiresAt && fields.phase != SessionPhase::unknown) {
        snapshot.expiresAt =
            fields.observedAt +
            (fields.phase == SessionPhase::running ? runningLeaseSeconds : settledLeaseSeconds);
    }
    snapshot.runStartedAt = fields.runStartedAt;
    snapshot.runEndedAt = fields.runEndedAt;
    snapshot.runtimeObservedAt = fields.runtimeObservedAt;
    snapshot.turnID = std::move(fields.turnID);
    return snapshot;
}

namespace {

bool freshIn(PhaseDecision::Edges& edges, const CodexActivitySnapshot& snapshot)
{
    // Both bounds go through the same Edges, from which decide then builds its answer. The lower
    // bound rejects a snapshot dated further ahead than the tolerance.
    return snapshot.expiresAt && edges.through(*snapshot.expiresAt) &&
           edges.from(snapshot.referenceInstant() - futureTolerance);
}

} // namespace

bool CodexActivitySnapshot::isFresh(Instant now) const
{
    PhaseDecision::Edges edges(now);
    return freshIn(edges, *this);
}

PhaseDecision CodexActivitySnapshot::decideAt(Instant now) const
{
    PhaseDecision::Edges edges(now);
    return edges.decide(freshIn(edges, *this) ? phase : SessionPhase::unknown);
}

Instant CodexActivitySnapshot::referenceInstant() const
{
    return runtimeObservedAt.value_or(lastActivityAt.value_or(observedAt));
}

bool CodexActivitySnapshot::hasSamePresentation(const CodexActivitySnapshot& other, Instant now) const
{
    // Phases are compared as they read at `now`, so a stale running snapshot equals an unknown one
    // if the rest matches. For the desktop observation and the model report, gaining or losing the
    // time counts, but a newer time does not.
    return phaseAt(now) == other.phaseAt(now) && lastActivityAt == other.lastActivityAt &&
           evidenceLabel == other.evidenceLabel && turnID == other.turnID &&
           runStartedAt == other.runStartedAt && runEndedAt == other.runEndedAt && model == other.model &&
           runtimeObservedAt.has_value() == other.runtimeObservedAt.has_value() &&
           modelReportedAt.has_value() == other.modelReportedAt.has_value();
}

} // namespace ferrolune
