/*
 * Sorts a turn's events into running, waiting and terminal slots, from which deciding() picks the
 * strongest. Because slots are filled once, repeats of the same kind change nothing, while
 * turnEnded followed by failed sets ambiguous, which is never cleared here.
 */
#include "core/hooks/AgentHookObservationTurn.h"

namespace ferrolune {

namespace {
// The first event of a family stays; a second one of another kind makes the turn ambiguous.
void fill(std::optional<AgentHookEnvelope>& slot, const AgentHookEnvelope& event, bool& ambiguous)
{
    if (!slot)
        slot = event;
    else if (slot->kind != event.kind)
        ambiguous = true;
}
} // namespace

bool AgentHookObservationTurn::isTerminal(AgentHookEventKind kind)
{
    return kind == AgentHookEventKind::turnEnded || kind == AgentHookEventKind::aborted ||
           kind == AgentHookEventKind::failed;
}

bool AgentHookObservationTurn::isWaiting(AgentHookEventKind kind)
{
    return kind == AgentHookEventKind::waitingForPermission || kind == AgentHookEventKind::waitingForInput;
}

void AgentHookObservationTurn::apply(const AgentHookEnvelope& event)
{
    if (isTerminal(event.kind)) {
        fill(terminal, event, ambiguous);
    } else if (isWaiting(event.kind)) {
        // A waiting event after the end is dropped entirely, so it cannot make the turn ambiguous.
        if (!terminal)
            fill(waiting, event, ambiguous);
    } else if (event.kind == AgentHookEventKind::running) {
        if (!running)
            running = event;
    }
}

const AgentHookEnvelope* AgentHookObservationTurn::deciding() const
{
    // The pointer refers to this turn's own slot, so it must not outlive the turn.
    if (terminal)
        return &*terminal;
    if (waiting)
        return &*waiting;
    if (running)
        return &*running;
    return nullptr;
}

} // namespace ferrolune
