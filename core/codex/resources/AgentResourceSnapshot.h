#pragma once

#include "core/model/AgentProvider.h"
#include "core/model/PhaseDecision.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace ferrolune {

// The CPU and memory an agent's execution processes used at one sample, shown while fresh.
struct AgentResourceSnapshot
{
    static constexpr double lifetimeSeconds = 12;
    // How far before its time a snapshot is still believed.
    static constexpr double earlyToleranceSeconds = 1;

    AgentProvider provider = AgentProvider::codex;
    // Percent of one core, summed over the processes (above 100 with several cores busy);
    // absent when it cannot be computed.
    std::optional<double> cpuPercent;
    std::uint64_t residentMemoryBytes = 0;
    std::int64_t processCount = 0;
    Instant observedAt = 0;

    Instant expiresAt() const { return observedAt + lifetimeSeconds; }
    // From `earlyToleranceSeconds` before the sample through its expiry.
    bool isFresh(Instant now) const;
    // The same, keeping in `edges` the edge of that window still ahead.
    bool isFresh(PhaseDecision::Edges& edges) const;
    // What the figures cover, in the interface language.
    static QString scopeLabel();
    // No network rate is measured.
    std::optional<double> networkBytesPerSecond() const { return std::nullopt; }

    friend bool operator==(const AgentResourceSnapshot&, const AgentResourceSnapshot&) = default;
};

} // namespace ferrolune
