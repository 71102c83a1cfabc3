/*
 * Decides which activity snapshot to show from the file's evidence, the desktop's runtime report
 * and the previous snapshot, and whether file evidence should rearm a known state. A runtime
 * report wins unless the file shows a newer turn; without one, a previous snapshot that rests on a
 * report comes before the file. The functions keep no state, so the caller supplies the previous
 * snapshot each time.
 */
#include "core/codex/activity/CodexActivityFusion.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Snapshot = CodexActivitySnapshot;

// Two missing turn ids do not count as the same turn.
bool sameTurn(const Snapshot& a, const std::optional<Snapshot>& b)
{
    return a.turnID && b && b->turnID && *a.turnID == *b->turnID;
}

bool isSettled(SessionPhase phase)
{
    return phase == SessionPhase::turnEnded || phase == SessionPhase::failed;
}

bool terminal(const Snapshot& snapshot)
{
    return isSettled(snapshot.phase) && snapshot.turnID.has_value();
}

// `base` shown as unknown until the desktop reports the turn it shows.
Snapshot unconfirmed(Snapshot base, std::optional<Instant> runtimeObservedAt, const QString& label)
{
    base.phase = SessionPhase::unknown;
    base.expiresAt.reset();
    base.runtimeObservedAt = runtimeObservedAt;
    base.evidenceLabel = label;
    return base;
}

// Fills gaps in the runtime report from one other snapshot of the same turn, the file's if it
// matches, else the previous one. The two are not combined: a start missing from a matching file
// is not looked up in the previous snapshot.
Snapshot completed(Snapshot runtime, const std::optional<Snapshot>& file,
                   const std::optional<Snapshot>& previous)
{
    const bool isTerminal = terminal(runtime);
    const Snapshot* context = sameTurn(runtime, file)       ? &*file
                              : sameTurn(runtime, previous) ? &*previous
                                                            : nullptr;
    if (!runtime.runStartedAt && context)
        runtime.runStartedAt = context->runStartedAt;
    // A turn still going must not take on an end time from the context.
    if (!runtime.runEndedAt && isTerminal && context)
        runtime.runEndedAt = context->runEndedAt;
    // The model and its report time move as a pair, so that a time never stands beside a model
    // from another source.
    if (!runtime.model) {
        runtime.model = context ? context->model : std::nullopt;
        runtime.modelReportedAt = context ? context->modelReportedAt : std::nullopt;
    }
    // Activity never moves back: a report at 100 with a context at 120 gives 120.
    if (context && context->lastActivityAt) {
        runtime.lastActivityAt = std::max(*context->lastActivityAt,
                                          runtime.lastActivityAt.value_or(CodexActivityFusion::distantPast));
    }
    if (isTerminal)
        runtime.expiresAt = CodexActivityFusion::distantFuture;
    return runtime;
}

} // namespace

Snapshot CodexActivityFusion::merge(const std::optional<Snapshot>& file,
                                    const std::optional<Snapshot>& runtime,
                                    const std::optional<Snapshot>& previous, Instant now)
{
    const QString newTurnLabel = LuneL(u"新一轮实时状态尚未确认"_s);
    if (runtime && file && isNewerTurn(*file, *runtime))
        return unconfirmed(*file, runtime->runtimeObservedAt, newTurnLabel);
    if (runtime)
        return completed(*runtime, file, previous);
    // A runtimeObservedAt marks a snapshot that rests on a desktop report. unconfirmed() carries
    // it along, so later merges without a report come back to this branch.
    if (previous && previous->runtimeObservedAt) {
        // If the previous turn started at 100, another turn in the file that started at 150 is
        // shown as unconfirmed, while one from 90 is ignored and the previous turn kept.
        if (file && file->turnID && previous->turnID && *file->turnID != *previous->turnID &&
            file->runStartedAt && *file->runStartedAt > previous->runStartedAt.value_or(distantPast))
            return unconfirmed(*file, previous->runtimeObservedAt, newTurnLabel);
        Snapshot kept = *previous;
        if (terminal(kept)) {
            // An ended turn the desktop reported stays shown as ended.
            kept.expiresAt = distantFuture;
            return kept;
        }
        return unconfirmed(std::move(kept), previous->runtimeObservedAt, LuneL(u"Codex 实时连接暂不可用"_s));
    }
    // With no desktop report to go by, the file's phase is taken as of `now`.
    if (file) {
        Snapshot alone = *file;
        alone.phase = file->phaseAt(now);
        return alone;
    }
    return Snapshot::make(
        {.phase = SessionPhase::unknown, .observedAt = now, .evidenceLabel = LuneL(u"尚无运行状态信息"_s)});
}

// The order of the tests matters: a newer turn rearms even while the known one is running or
// waiting, so it is decided before the known phase is looked at.
bool CodexActivityFusion::shouldRearm(const Snapshot& file, const std::optional<Snapshot>& known, Instant now)
{
    if (file.phaseAt(now) != SessionPhase::running)
        return false;
    if (!known)
        return true;
    if (shouldSuppressSameTurnRearm(file, known))
        return false;
    if (isNewerTurn(file, *known))
        return true;
    // Equal start times count as not newer. If either start is missing, the known phase decides
    // below.
    if (file.turnID != known->turnID && file.runStartedAt && known->runStartedAt &&
        !(*file.runStartedAt > *known->runStartedAt))
        return false;
    const SessionPhase knownPhase = known->phaseAt(now);
    return knownPhase != SessionPhase::running && knownPhase != SessionPhase::waitingForUser &&
           knownPhase != SessionPhase::waitingForApproval;
}

// Once the desktop has reported a turn as ended or failed, a file that still shows the same turn
// running must not revive it. The stored phase is tested, not phaseAt, so the answer does not
// change with time.
bool CodexActivityFusion::shouldSuppressSameTurnRearm(const Snapshot& file,
                                                      const std::optional<Snapshot>& known)
{
    return known && known->runtimeObservedAt && isSettled(known->phase) && known->turnID &&
           !known->turnID->isEmpty() && file.turnID == known->turnID;
}

// Ids only tell turns apart; the start times order them. A missing start in `b` counts as the
// distant past, but a missing start in `a` means it is not newer.
bool CodexActivityFusion::isNewerTurn(const Snapshot& a, const Snapshot& b)
{
    return a.turnID && b.turnID && !a.turnID->isEmpty() && !b.turnID->isEmpty() && *a.turnID != *b.turnID &&
           a.runStartedAt && *a.runStartedAt > b.runStartedAt.value_or(distantPast);
}

} // namespace ferrolune
