/*
 * Turns batches of hook envelopes from one provider and one generation into a list of session
 * state changes. ingest first prunes expired memory, then filters each envelope, refuses
 * duplicates through remember, and hands quota samples to ingestQuota and the rest to
 * ingestSessionEvent. Sessions, end marks, quota samples and recent completions share one session
 * key, so ending a session also drops its quota. The given `now` drives expiry; if it runs
 * backwards, all gathered state is discarded. After disconnect, ingest returns nothing until reset
 * supplies a generation.
 */
#include "core/hooks/AgentHookObservation.h"

#include "core/hooks/AgentHookSessionKey.h"
#include "hooksupport/AgentHookLimits.h"
#include "hooksupport/AgentHookProjection.h"
#include "hooksupport/Uuid.h"

#include <algorithm>

namespace ferrolune {

namespace {
using Kind = AgentHookEventKind;

constexpr std::size_t maximumQuotaSamples = 256;
constexpr double sessionIdleLifetime = 3600;

// Entries dated after `now` stay: only the age limit removes them.
void forgetOlderThan(std::unordered_map<std::string, Instant>& memory, Instant now, double lifetime)
{
    // The comparison is strict: with a lifetime of 3600, an entry aged exactly 3600 stays and one
    // aged 3601 goes.
    std::erase_if(memory, [&](const auto& entry) { return now - entry.second > lifetime; });
}
} // namespace

AgentHookObservation::AgentHookObservation(AgentHookProvider provider, std::string generation,
                                           Instant notBefore)
    : m_provider(provider), m_generation(std::move(generation)), m_notBefore(notBefore),
      m_lastClock(notBefore)
{}

void AgentHookObservation::reset(std::string generation, Instant now)
{
    m_generation = std::move(generation);
    m_notBefore = now;
    m_lastClock = now;
    m_enabled = true;
    clear();
}

void AgentHookObservation::disconnect(Instant now)
{
    m_enabled = false;
    // The lower bound for accepted envelopes only moves forward here, whereas reset sets it to
    // `now` outright.
    m_notBefore = std::max(m_notBefore, now);
    m_lastClock = now;
    clear();
}

void AgentHookObservation::clear()
{
    m_sessions.clear();
    m_endedSessions.clear();
    m_quota.clear();
    m_quotaHighWater.clear();
    m_seenReceipts.clear();
    m_seenSourceEvents.clear();
    m_recentCompletions.clear();
}

std::vector<AgentHookStateChange>
AgentHookObservation::ingest(const std::vector<AgentHookEnvelope>& envelopes, Instant now)
{
    std::vector<AgentHookStateChange> changes;
    if (!m_enabled || !Uuid::isValid(m_generation))
        return changes;
    if (now < m_lastClock) {
        // The clock went back: two time lines must not mix.
        clear();
        // With a bound of 100 and a last clock of 200, a call at 150 raises the bound to 150,
        // while a call at 50 leaves it at 100.
        m_notBefore = std::max(m_notBefore, now);
    }
    m_lastClock = now;
    prune(now);

    // A batch is one drain of the queue, which holds no more live records than this.
    const std::size_t count = std::min(envelopes.size(), AgentHookLimits::eventCount);
    for (std::size_t index = 0; index < count; ++index) {
        const AgentHookEnvelope& envelope = envelopes[index];
        if (envelope.provider != m_provider || envelope.generation != m_generation ||
            !envelope.isValid(now, m_notBefore) || !allowed(envelope.kind))
            continue;
        const std::string key = AgentHookSessionKey::of(envelope);
        // The envelope is remembered before it is handled, so one that is dropped further on, for
        // instance because the session table is full, is also refused when it is delivered again.
        if (!remember(envelope, key, now))
            continue;
        if (envelope.kind == Kind::quota) {
            // Quota envelopes neither open a session nor report a change; those of an ended
            // session are dropped so they cannot bring back the sample its end removed.
            if (!m_endedSessions.contains(key))
                ingestQuota(envelope);
            continue;
        }
        if (auto change = ingestSessionEvent(envelope, key, now))
            changes.push_back(std::move(*change));
    }
    return changes;
}

std::optional<AgentHookStateChange>
AgentHookObservation::ingestSessionEvent(const AgentHookEnvelope& envelope, const std::string& key,
                                         Instant now)
{
    const auto& source = AgentHookSessionKey::sourceID(envelope);
    if (!source)
        return std::nullopt;
    if (envelope.kind == Kind::sessionEnded) {
        const bool removed = m_sessions.erase(key) > 0;
        // The mark is set even for a session not known here, so events of it that arrive after its
        // end cannot open it.
        m_endedSessions[key] = now;
        // This text has to equal what AgentHookSessionKey::quotaID returns for the session, since
        // ingestQuota stores under that; otherwise the sample outlives its session.
        const std::string quotaID = "quota:" + key;
        m_quota.erase(quotaID);
        m_quotaHighWater.erase(quotaID);
        if (!removed)
            return std::nullopt;
        return AgentHookStateChange{key, std::nullopt, true};
    }
    // A session that ended stays closed until its mark is pruned; its late events are lost.
    if (m_endedSessions.contains(key))
        return std::nullopt;
    auto found = m_sessions.find(key);
    if (found == m_sessions.end() && m_sessions.size() >= maximumSessions)
        return std::nullopt;

    // The state before the update is taken with the same `now` as the one after it, so passing
    // time alone does not look like a change. It stays empty for a new session, whose first event
    // is therefore reported.
    std::optional<AgentHookSessionObservation> previous;
    if (found != m_sessions.end())
        previous = found->second.observation(m_provider, m_generation, key, now);
    else
        found = m_sessions.emplace(key, Session(envelope, *source)).first;
    Session& session = found->second;
    // An abort or failure revokes the completion recorded for its turn. This happens before the
    // comparison below, which may return early when the visible state is unchanged.
    if (envelope.turnID && (envelope.kind == Kind::aborted || envelope.kind == Kind::failed))
        m_recentCompletions.erase(CompletedTurn{key, *envelope.turnID});
    session.update(m_provider, envelope, now);

    AgentHookSessionObservation current = session.observation(m_provider, m_generation, key, now);
    if (previous == current)
        return std::nullopt;
    if (current.sourceTurnID) {
        const CompletedTurn completed{key, *current.sourceTurnID};
        // A completion is kept only while the turn's latest state is a reliably reported end; any
        // other visible change to that turn withdraws it.
        if (current.phase == SessionPhase::turnEnded && current.lastEventKind == Kind::turnEnded &&
            current.supportsReliableNotification)
            m_recentCompletions.insert_or_assign(completed, current);
        else
            m_recentCompletions.erase(completed);
    }
    return AgentHookStateChange{key, std::move(current), false};
}

bool AgentHookObservation::allowed(AgentHookEventKind kind) const
{
    return AgentHookProjection::produces(m_provider, kind);
}

bool AgentHookObservation::remember(const AgentHookEnvelope& envelope, const std::string& key, Instant now)
{
    // Full memories refuse rather than evict: forgetting an event would let its duplicate through.
    if (m_seenReceipts.contains(envelope.receiptID) || m_seenReceipts.size() >= maximumRememberedEvents)
        return false;
    // Source event identifiers are joined with the session key, so equal identifiers in two
    // sessions do not collide. Both memories are checked before either is written, so a refused
    // envelope leaves no trace.
    if (envelope.sourceEventID) {
        std::string sourceEvent = key + "|" + *envelope.sourceEventID;
        if (m_seenSourceEvents.contains(sourceEvent) || m_seenSourceEvents.size() >= maximumRememberedEvents)
            return false;
        m_seenSourceEvents.emplace(std::move(sourceEvent), now);
    }
    m_seenReceipts.emplace(envelope.receiptID, now);
    return true;
}

void AgentHookObservation::ingestQuota(const AgentHookEnvelope& envelope)
{
    if (m_provider != AgentHookProvider::claude || envelope.rateLimits.empty())
        return;
    const std::string id = AgentHookSessionKey::quotaID(envelope);
    const auto stored = m_quota.find(id);
    if (stored == m_quota.end() && m_quota.size() >= maximumQuotaSamples)
        return;
    // Only strictly newer samples replace older ones.
    if (stored != m_quota.end() && stored->second.receivedAt >= envelope.receivedAt)
        return;

    HighWater& highWater = m_quotaHighWater[id];
    AgentHookQuotaObservation sample{
        id, AgentHookProvider::claude, m_generation, envelope.sessionID, envelope.receivedAt, {}};
    for (const AgentHookRateWindow& window : envelope.rateLimits) {
        // Within one reset period usage only grows: a lower figure is a stale sample.
        const auto mark = highWater.find(window.name);
        // With a mark of reset 5000 at 40 percent, a window of reset 5000 at 35 is skipped, while
        // reset 9000 at 2 is accepted because a new period has begun.
        if (mark != highWater.end() && (window.resetsAt < mark->second.resetsAt ||
                                        (window.resetsAt == mark->second.resetsAt &&
                                         window.usedPercentage < mark->second.usedPercentage)))
            continue;
        highWater.insert_or_assign(window.name, window);
        sample.windows.push_back(window);
    }
    // The new sample replaces the old one whole: windows skipped above are not carried over from
    // it, though their marks remain.
    m_quota.insert_or_assign(id, std::move(sample));
}

void AgentHookObservation::prune(Instant now)
{
    // Receipts, source events and session ends are remembered as long as an envelope stays valid.
    forgetOlderThan(m_seenReceipts, now, AgentHookLimits::eventLifetime);
    forgetOlderThan(m_seenSourceEvents, now, AgentHookLimits::eventLifetime);
    forgetOlderThan(m_endedSessions, now, AgentHookLimits::eventLifetime);
    std::erase_if(m_sessions,
                  [&](const auto& entry) { return now - entry.second.receivedAt > sessionIdleLifetime; });
    for (auto& [key, session] : m_sessions)
        session.resolveStaleForeignTurns(now);
    std::erase_if(m_quota, [&](const auto& entry) { return now - entry.second.receivedAt > quotaLifetime; });
    // Marks live only as long as their sample, so this must follow the quota pruning above. Once a
    // sample has expired, the next one is accepted without comparison to old figures.
    std::erase_if(m_quotaHighWater, [&](const auto& entry) { return !m_quota.contains(entry.first); });
    std::erase_if(m_recentCompletions, [&](const auto& entry) { return !(entry.second.expiresAt > now); });
}

} // namespace ferrolune
