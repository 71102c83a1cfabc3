#pragma once

#include "core/model/PhaseDecision.h"
#include "core/model/SessionPhase.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What one Codex session is doing, as one witness (its session log or the desktop app) saw it.
// Its phase is read through decideAt, never the stored one, so a stale snapshot decays; the views
// read the phase the sessions merge decided with it.
struct CodexActivitySnapshot
{
    // The construction order; an expiry that is not given is derived from phase and observedAt.
    struct Fields
    {
        SessionPhase phase = SessionPhase::unknown;
        std::optional<Instant> lastActivityAt = std::nullopt;
        Instant observedAt = 0;
        QString evidenceLabel = {};
        std::optional<QString> model = std::nullopt;
        std::optional<Instant> modelReportedAt = std::nullopt;
        std::optional<Instant> expiresAt = std::nullopt;
        std::optional<Instant> runStartedAt = std::nullopt;
        std::optional<Instant> runEndedAt = std::nullopt;
        std::optional<Instant> runtimeObservedAt = std::nullopt;
        std::optional<QString> turnID = std::nullopt;
    };

    static constexpr double runningLeaseSeconds = 60;
    static constexpr double settledLeaseSeconds = 120;

    static CodexActivitySnapshot make(Fields fields);

    // The stored phase; readers use decideAt.
    SessionPhase phase = SessionPhase::unknown;
    std::optional<Instant> lastActivityAt;
    Instant observedAt = 0;
    // Already localized.
    QString evidenceLabel;
    std::optional<QString> turnID;
    // Set only by the desktop witness and by fusion.
    std::optional<Instant> runtimeObservedAt;
    std::optional<Instant> runStartedAt;
    std::optional<Instant> runEndedAt;
    std::optional<Instant> expiresAt;
    std::optional<QString> model;
    std::optional<Instant> modelReportedAt;

    // From the snapshot's time less the tolerance through the expiry; never without an expiry.
    bool isFresh(Instant now) const;
    // The phase to show at `now` while fresh, otherwise unknown; held until the expiry or the
    // snapshot's time less the tolerance, whichever comes first after `now`.
    PhaseDecision decideAt(Instant now) const;
    SessionPhase phaseAt(Instant now) const { return decideAt(now).phase; }
    // The snapshot's time: the desktop app's observation, else the last activity, else the read.
    Instant referenceInstant() const;
    // Whether both would show alike at `now`; observation and expiry times do not count.
    bool hasSamePresentation(const CodexActivitySnapshot& other, Instant now) const;

    friend bool operator==(const CodexActivitySnapshot&, const CodexActivitySnapshot&) = default;
};

} // namespace ferrolune
