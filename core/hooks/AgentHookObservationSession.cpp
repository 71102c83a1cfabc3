/*
 * Tracks one session's turns and derives its phase from them. Each event goes through update(),
 * which drops stragglers of turns left behind, stores the event in its turn, then decides whether
 * that turn becomes the active one. Doubt about identity, order or capacity collects in
 * uncertainty along the way, and observation() reports a phase only while there is none. Retired
 * turns and ambiguous foreign turns work as a pair: the first keeps the time a turn was left, the
 * second marks those whose order is still open.
 */
#include "core/hooks/AgentHookObservationSession.h"

#include "core/hooks/AgentHookSessionKey.h"
#include "core/model/AgentCatalog.h"
#include "hooksupport/AgentHookProjection.h"

#include <algorithm>

namespace ferrolune {

namespace {
using Kind = AgentHookEventKind;
using Uncertainty = AgentHookObservationUncertainty;

using Evidence = AgentHookSupport::NotificationEvidence;

const AgentHookSupport& supportOf(AgentHookProvider provider)
{
    return AgentCatalog::hooked(provider).hookSupport;
}

// A provider that never reports a running turn moves on at any event of another turn.
bool everyEventOpensTurn(AgentHookProvider provider)
{
    return supportOf(provider).everyEventOpensTurn;
}

double lifetime(Kind kind)
{
    if (kind == Kind::running)
        return AgentHookObservationSession::runningLifetime;
    if (AgentHookObservationTurn::isWaiting(kind))
        return AgentHookObservationSession::waitingLifetime;
    // Session starts also land here, so a session without a turn keeps its last event for 300
    // seconds.
    return AgentHookObservationSession::terminalLifetime;
}

struct DerivedPhase
{
    SessionPhase phase;
    std::optional<Uncertainty> doubt;
};

DerivedPhase phaseOf(AgentHookProvider provider, Kind kind)
{
    switch (kind) {
    case Kind::running: {
        // For a provider that never produces running events the phase stays unknown, yet without a
        // doubt attached.
        const bool reportsRunning = AgentHookProjection::produces(provider, Kind::running);
        return {reportsRunning ? SessionPhase::running : SessionPhase::unknown, std::nullopt};
    }
    case Kind::waitingForPermission:
        return {SessionPhase::waitingForApproval, std::nullopt};
    case Kind::waitingForInput:
        return {SessionPhase::waitingForUser, std::nullopt};
    case Kind::turnEnded:
    case Kind::aborted:
        return {SessionPhase::turnEnded, std::nullopt};
    case Kind::failed:
        return {SessionPhase::failed, std::nullopt};
    case Kind::sessionStarted:
    case Kind::sessionEnded:
    case Kind::quota:
        break;
    }
    return {SessionPhase::unknown, Uncertainty::noRunSignal};
}

// Whether the active turn holds the evidence the provider needs before its waiting or end is notified.
bool hasNotificationEvidence(AgentHookProvider provider, const AgentHookObservationTurn& turn)
{
    // The running slot is kept after a turn ends, so it can still serve as evidence for that end.
    // The two identifier rules read the terminal event, so under them a turn that is merely
    // waiting never qualifies.
    switch (supportOf(provider).evidence) {
    case Evidence::running:
        return turn.running.has_value();
    case Evidence::conversationAndTurn:
        return turn.terminal && turn.terminal->conversationID && turn.terminal->turnID;
    case Evidence::sessionAndTurn:
        return turn.terminal && turn.terminal->sessionID && turn.terminal->turnID;
    case Evidence::none:
        break;
    }
    return false;
}
} // namespace

AgentHookObservationSession::AgentHookObservationSession(const AgentHookEnvelope& event, std::string source)
    : sourceID(std::move(source)), conversationID(event.conversationID), lastEvent(event),
      receivedAt(event.receivedAt)
{}

void AgentHookObservationSession::update(AgentHookProvider provider, const AgentHookEnvelope& event,
                                         Instant now)
{
    if (event.kind == Kind::sessionStarted) {
        // While a turn is active, a session start changes nothing, not even receivedAt or
        // lastEvent.
        if (!activeTurnID)
            record(event);
        return;
    }
    if (!event.turnID) {
        // Without a turn the event cannot be placed, so the stored turns stay as they are. The
        // barrier keeps the doubt alive through later events of the same active turn, until
        // moveActiveTurn() opens a turn.
        unscopedBarrier = true;
        uncertainty = Uncertainty::missingTurnIdentity;
        record(event);
        return;
    }
    const std::string& turn = *event.turnID;
    thinRetired(now);
    // This must come before the turn lookup below, or a late event would create the retired turn
    // anew. Swallowed events are not recorded either.
    if (swallowedByRetiredTurn(turn, event.kind, now))
        return;
    // A superseding turn may enter at the limit because moveActiveTurn() erases the turn it
    // replaces: 128 turns become 129 and then 128 again.
    if (!turns.contains(turn) && turns.size() >= maximumTurns &&
        !supersedesActiveTurn(provider, turn, event.kind)) {
        uncertainty = Uncertainty::capacityReached;
        record(event);
        return;
    }
    // The event is applied first because moveActiveTurn() reads the turn's ambiguity through
    // doubtOf().
    turns[turn].apply(event);
    moveActiveTurn(provider, turn, event.kind, now);
    // These checks run after the move, which may have cleared the doubt. The later one wins, so a
    // missing identity outranks an unclear order.
    if (!ambiguousForeignTurns.empty())
        uncertainty = Uncertainty::ambiguousTurnOrder;
    if (unscopedBarrier)
        uncertainty = Uncertainty::missingTurnIdentity;
    record(event);
}

void AgentHookObservationSession::record(const AgentHookEnvelope& event)
{
    // An event that arrives out of order cannot move receivedAt back, though it still becomes
    // lastEvent.
    receivedAt = std::max(receivedAt, event.receivedAt);
    lastEvent = event;
}

void AgentHookObservationSession::thinRetired(Instant now)
{
    if (!(now >= nextRetiredPrune))
        return;
    // Entries of ambiguous turns stay whatever their age, because resolveStaleForeignTurns() needs
    // their time to end the doubt.
    std::erase_if(retired, [&](const auto& entry) {
        return entry.second < now - retiredLifetime && !ambiguousForeignTurns.contains(entry.first);
    });
    nextRetiredPrune = now + retiredThinningInterval;
}

bool AgentHookObservationSession::swallowedByRetiredTurn(const std::string& turn, AgentHookEventKind kind,
                                                         Instant now)
{
    const auto found = retired.find(turn);
    if (found == retired.end())
        return false;
    const bool foreign = ambiguousForeignTurns.contains(turn);
    // The age is checked here as well because thinning runs at most every 30 seconds. A turn
    // retired at 1000 swallows an event at 1300, but at 1301 its identifier counts as new.
    if (!foreign && !(now - found->second <= retiredLifetime))
        return false;
    // The awaited end settles the order. The entry's time restarts, so further stragglers are
    // swallowed for another 300 seconds.
    if (foreign && AgentHookObservationTurn::isTerminal(kind)) {
        ambiguousForeignTurns.erase(turn);
        turns.erase(turn);
        found->second = now;
        if (ambiguousForeignTurns.empty() && !unscopedBarrier)
            uncertainty.reset();
    }
    return true;
}

bool AgentHookObservationSession::supersedesActiveTurn(AgentHookProvider provider, const std::string& turn,
                                                       AgentHookEventKind kind) const
{
    if (!activeTurnID || *activeTurnID == turn)
        return false;
    if (everyEventOpensTurn(provider))
        return true;
    const auto active = turns.find(*activeTurnID);
    // Where running events are reported, only a running event after the active turn's end replaces
    // that turn cleanly.
    return kind == Kind::running && active != turns.end() && active->second.terminal;
}

void AgentHookObservationSession::moveActiveTurn(AgentHookProvider provider, const std::string& turn,
                                                 AgentHookEventKind kind, Instant now)
{
    const bool opensTurn = everyEventOpensTurn(provider);
    // Such an event cannot take over from an active turn. It adopts its turn when none is active,
    // without lifting the barrier; for any other turn it only raises doubt.
    if (!opensTurn && kind != Kind::running) {
        if (!activeTurnID)
            activeTurnID = turn;
        if (*activeTurnID == turn) {
            uncertainty = doubtOf(turn);
        } else {
            uncertainty = Uncertainty::ambiguousTurnOrder;
            ambiguousForeignTurns.insert(turn);
        }
        return;
    }
    if (!activeTurnID) {
        unscopedBarrier = false;
    } else if (*activeTurnID != turn) {
        const std::string previous = *activeTurnID;
        const auto left = turns.find(previous);
        // A turn left without an end may still be running: its order against the new one is unknown.
        if (!opensTurn && left != turns.end() && !left->second.terminal)
            ambiguousForeignTurns.insert(previous);
        else if (left != turns.end())
            turns.erase(left);
        // From here on, late events of the previous turn are swallowed instead of reopening it.
        retired[previous] = now;
        unscopedBarrier = false;
    }
    // A turn that becomes active is no longer foreign, even if it was marked so earlier.
    ambiguousForeignTurns.erase(turn);
    activeTurnID = turn;
    uncertainty = doubtOf(turn);
}

std::optional<AgentHookObservationUncertainty>
AgentHookObservationSession::doubtOf(const std::string& turn) const
{
    const auto found = turns.find(turn);
    if (found != turns.end() && found->second.ambiguous)
        return Uncertainty::ambiguousTurnOrder;
    return std::nullopt;
}

void AgentHookObservationSession::resolveStaleForeignTurns(Instant now)
{
    bool resolved = false;
    for (auto foreign = ambiguousForeignTurns.begin(); foreign != ambiguousForeignTurns.end();) {
        const auto left = retired.find(*foreign);
        // The limit is strict, matching swallowedByRetiredTurn(): at exactly 300 seconds the turn
        // is still in doubt.
        if (left != retired.end() && now - left->second > retiredLifetime) {
            // Resolved as its end would resolve it: stragglers of it are still swallowed.
            left->second = now;
            turns.erase(*foreign);
            foreign = ambiguousForeignTurns.erase(foreign);
            resolved = true;
        } else {
            ++foreign;
        }
    }
    // Clearing the session's doubt does not hide a conflict inside the active turn, since
    // observation() checks that turn's own flag.
    if (resolved && ambiguousForeignTurns.empty() && !unscopedBarrier)
        uncertainty.reset();
}

AgentHookSessionObservation AgentHookObservationSession::observation(AgentHookProvider provider,
                                                                     const std::string& generation,
                                                                     const std::string& key,
                                                                     Instant now) const
{
    const AgentHookObservationTurn* active = nullptr;
    if (activeTurnID) {
        const auto found = turns.find(*activeTurnID);
        if (found != turns.end())
            active = &found->second;
    }
    // The active turn's event outranks lastEvent, so an event of another turn cannot set the phase
    // or its expiry.
    const AgentHookEnvelope* turnEvent = active ? active->deciding() : nullptr;
    const AgentHookEnvelope& deciding = turnEvent ? *turnEvent : lastEvent;

    AgentHookSessionObservation result;
    result.id = key;
    result.provider = provider;
    result.sourceSessionID = sourceID;
    result.conversationID = conversationID;
    result.sourceTurnID = active ? activeTurnID : std::nullopt;
    result.lastEventKind = deciding.kind;
    result.receivedAt = deciding.receivedAt;
    result.expiresAt = deciding.receivedAt + lifetime(deciding.kind);
    result.uncertainty = active && active->ambiguous ? Uncertainty::ambiguousTurnOrder : uncertainty;
    result.phase = SessionPhase::unknown;
    if (!result.uncertainty) {
        const DerivedPhase derived = phaseOf(provider, deciding.kind);
        result.phase = derived.phase;
        result.uncertainty = derived.doubt;
    }
    // Expiry comes last and overrides any other doubt. A waiting event received at 1000 expires at
    // 1060, and a read at exactly 1060 already counts as expired.
    if (now >= result.expiresAt) {
        result.phase = SessionPhase::unknown;
        result.uncertainty = Uncertainty::expired;
    }
    const bool notifiable = AgentHookObservationTurn::isWaiting(deciding.kind) ||
                            AgentHookObservationTurn::isTerminal(deciding.kind);
    // Expired or doubtful observations fail this test and get no occurrence identifier.
    if (active && notifiable && !result.uncertainty && hasNotificationEvidence(provider, *active)) {
        result.occurrenceID =
            AgentHookSessionKey::occurrenceID(generation, key, *activeTurnID, deciding.kind);
        result.supportsReliableNotification = true;
    }
    return result;
}

} // namespace ferrolune
