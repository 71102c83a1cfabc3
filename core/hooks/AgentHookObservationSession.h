#pragma once

#include "core/hooks/AgentHookObservationTurn.h"
#include "core/hooks/AgentHookObservationUncertainty.h"
#include "core/hooks/AgentHookSessionObservation.h"

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace ferrolune {

// One hooked agent session as the state machine tracks it: its turns, which one is active,
// which were left behind, and the doubt they leave.
struct AgentHookObservationSession
{
    static constexpr std::size_t maximumTurns = 128;
    // How long a deciding event holds, by its kind.
    static constexpr double runningLifetime = 120;
    static constexpr double waitingLifetime = 60;
    static constexpr double terminalLifetime = 300;
    // How long a turn left behind still swallows its late events.
    static constexpr double retiredLifetime = 300;
    static constexpr double retiredThinningInterval = 30;

    std::string sourceID;
    std::optional<std::string> conversationID;
    AgentHookEnvelope lastEvent;
    Instant receivedAt = 0;
    std::optional<std::string> activeTurnID;
    std::map<std::string, AgentHookObservationTurn> turns;
    std::map<std::string, Instant> retired;
    Instant nextRetiredPrune = -std::numeric_limits<double>::infinity();
    bool unscopedBarrier = false;
    std::set<std::string> ambiguousForeignTurns;
    std::optional<AgentHookObservationUncertainty> uncertainty = AgentHookObservationUncertainty::noRunSignal;

    // A new session opened by `event`.
    AgentHookObservationSession(const AgentHookEnvelope& event, std::string source);

    // Folds one turn-scoped or session-start event in; session ends and quota samples never come here.
    void update(AgentHookProvider provider, const AgentHookEnvelope& event, Instant now);

    // The observation of this session under `key`, as it reads at `now`.
    AgentHookSessionObservation observation(AgentHookProvider provider, const std::string& generation,
                                            const std::string& key, Instant now) const;

    // Agents do not always end a turn they were interrupted in (Claude Code sends no "Stop"), so a
    // foreign turn would otherwise keep the session in doubt for good. Once it has been left behind
    // longer than any of its events can stay valid, nothing can resolve it any more: drop it.
    void resolveStaleForeignTurns(Instant now);

private:
    void thinRetired(Instant now);
    bool swallowedByRetiredTurn(const std::string& turn, AgentHookEventKind kind, Instant now);
    bool supersedesActiveTurn(AgentHookProvider provider, const std::string& turn,
                              AgentHookEventKind kind) const;
    void moveActiveTurn(AgentHookProvider provider, const std::string& turn, AgentHookEventKind kind,
                        Instant now);
    std::optional<AgentHookObservationUncertainty> doubtOf(const std::string& turn) const;
    void record(const AgentHookEnvelope& event);
};

} // namespace ferrolune
