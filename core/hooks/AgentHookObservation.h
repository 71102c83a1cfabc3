#pragma once

#include "core/hooks/AgentHookObservationSession.h"
#include "core/hooks/AgentHookQuotaObservation.h"
#include "core/hooks/AgentHookSessionObservation.h"
#include "core/hooks/AgentHookStateChange.h"
#include "core/model/UsageSnapshot.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ferrolune {

// The application's reducer over one provider's relayed hook events under one connection
// generation: sessions and their turns, quota samples, and the observations read from them.
// A plain value without locks; copies evolve independently.
class AgentHookObservation
{
public:
    using Session = AgentHookObservationSession;
    using Turn = AgentHookObservationTurn;
    struct CompletedTurn
    {
        std::string session; // session key
        std::string turn;

        friend auto operator<=>(const CompletedTurn&, const CompletedTurn&) = default;
    };

    static constexpr double runningLifetime = Session::runningLifetime;
    static constexpr double waitingLifetime = Session::waitingLifetime;
    static constexpr double terminalLifetime = Session::terminalLifetime;
    static constexpr double quotaLifetime = 300;
    static constexpr std::size_t maximumSessions = 256;
    static constexpr std::size_t maximumTurnsPerSession = Session::maximumTurns;
    static constexpr std::size_t maximumRememberedEvents = 4096;

    AgentHookObservation(AgentHookProvider provider, std::string generation, Instant notBefore);

    void reset(std::string generation, Instant now);
    void disconnect(Instant now);

    // Folds a batch in; one change per envelope that changed or removed a session, in batch order.
    std::vector<AgentHookStateChange> ingest(const std::vector<AgentHookEnvelope>& envelopes, Instant now);

    // Every stored session's observation, sorted by id; expired ones included.
    std::vector<AgentHookSessionObservation> observations(Instant now) const;
    // Turns that ended reliably and may be notified, as they were when they ended.
    std::vector<AgentHookSessionObservation> completionObservations(Instant now) const;
    // Current quota samples with their current windows, sorted by id.
    std::vector<AgentHookQuotaObservation> quotaSamples(Instant now) const;
    std::optional<UsageSnapshot> usageSnapshot(const std::string& id, Instant now) const;
    std::map<std::string, SessionPhase>
    phasesForVerifiedDirectoryAliases(const std::map<std::string, std::string>& aliases, Instant now) const;

    AgentHookProvider provider() const { return m_provider; }
    const std::string& generation() const { return m_generation; }
    Instant notBefore() const { return m_notBefore; }
    bool enabled() const { return m_enabled; }

private:
    using HighWater = std::map<AgentHookRateWindow::Name, AgentHookRateWindow>;

    void clear();
    bool readable(Instant now) const;
    bool allowed(AgentHookEventKind kind) const;
    bool remember(const AgentHookEnvelope& envelope, const std::string& key, Instant now);
    std::optional<AgentHookStateChange> ingestSessionEvent(const AgentHookEnvelope& envelope,
                                                           const std::string& key, Instant now);
    void ingestQuota(const AgentHookEnvelope& envelope);
    void prune(Instant now);

    AgentHookProvider m_provider;
    std::string m_generation;
    Instant m_notBefore;
    bool m_enabled = true;
    Instant m_lastClock;
    std::map<std::string, Session> m_sessions;
    std::unordered_map<std::string, Instant> m_endedSessions;
    std::map<std::string, AgentHookQuotaObservation> m_quota;
    std::unordered_map<std::string, HighWater> m_quotaHighWater;
    std::unordered_map<std::string, Instant> m_seenReceipts;
    std::unordered_map<std::string, Instant> m_seenSourceEvents;
    std::map<CompletedTurn, AgentHookSessionObservation> m_recentCompletions;
};

} // namespace ferrolune
