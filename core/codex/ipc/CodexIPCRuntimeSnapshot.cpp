// The live activity a projected conversation state shows (CodexIPCRuntimeProjection::snapshot).
#include "core/codex/CodexModelConfiguration.h"
#include "core/codex/ipc/CodexIPCRuntimeProjection.h"
#include "core/localization/LuneL.h"
#include "core/model/FutureTolerance.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The value at a path of members; null at the first step that is missing or no object.
const IPCValue* member(const IPCValue* value, std::initializer_list<QStringView> path)
{
    for (const QStringView key : path) {
        if (!value)
            return nullptr;
        value = (*value)[key.toString()];
    }
    return value;
}

// A missing value and one that is not a string both come back as nullopt, which equals no literal,
// so the status comparisons in this file need no null checks of their own.
std::optional<QString> text(const IPCValue* value)
{
    return value ? value->string() : std::nullopt;
}

std::optional<double> number(const IPCValue* value)
{
    return value ? value->number() : std::nullopt;
}

// Gives null for a missing value, a value that is no array and an empty array alike. The pointer
// refers into the kept state and holds only while that state is unchanged.
const IPCValue* lastElement(const IPCValue* value)
{
    const IPCValue::Array* elements = value ? value->array() : nullptr;
    return elements && !elements->empty() ? &elements->back() : nullptr;
}

// The turn the history or, without a canonical history, the turn list ends with.
const IPCValue* candidateTurn(const IPCValue& state)
{
    // With a canonical history the turn list is not a substitute here: each failed step below
    // gives null, and selectedTurn then falls back on the listed turn by itself.
    if (text(member(&state, {u"turnHistory", u"kind"})) != u"canonical"_s)
        return lastElement(state[u"turns"_s]);
    // Only the last island counts, and only while its newer boundary is exhausted; otherwise its
    // last entry is not taken as the end of the history.
    const IPCValue* island = lastElement(member(&state, {u"turnHistory", u"history", u"islands"}));
    if (text(member(island, {u"newerBoundary", u"status"})) != u"exhausted"_s)
        return nullptr;
    // The entry holds a key rather than the turn, so the turn itself is looked up in
    // entitiesByKey.
    const auto key = text(member(lastElement(member(island, {u"entries"})), {u"value"}));
    if (!key)
        return nullptr;
    return member(member(&state, {u"turnHistory", u"history", u"entitiesByKey"}), {*key});
}

// The last listed turn that names itself.
const IPCValue* listedTurn(const IPCValue& state)
{
    const IPCValue* turns = state[u"turns"_s];
    const IPCValue::Array* elements = turns ? turns->array() : nullptr;
    if (!elements)
        return nullptr;
    // Goes from the back, so a trailing element without a turnId is passed over in favour of the
    // nearest earlier one that has it.
    for (auto turn = elements->rbegin(); turn != elements->rend(); ++turn) {
        if (turn->object() && text(member(&*turn, {u"turnId"})))
            return &*turn;
    }
    return nullptr;
}

// Settles which turn to believe when the history's end and the turn list disagree. The listed one
// wins if both name the same turn; otherwise the later start wins, so a candidate started at 2000
// beats a listed turn started at 1000. Equal or missing starts give null, and the snapshot then
// carries no turn details.
const IPCValue* selectedTurn(const IPCValue& state)
{
    const IPCValue* candidate = candidateTurn(state);
    const IPCValue* listed = listedTurn(state);
    if (!listed || !candidate)
        return listed ? listed : candidate;
    if (text(member(candidate, {u"turnId"})) == text(member(listed, {u"turnId"})))
        return listed;
    const auto candidateStart = number(member(candidate, {u"turnStartedAtMs"}));
    const auto listedStart = number(member(listed, {u"turnStartedAtMs"}));
    if (!candidateStart || !listedStart || *candidateStart == *listedStart)
        return nullptr;
    return *candidateStart > *listedStart ? candidate : listed;
}

// A collaborationMode object decides alone: if it lacks settings.model the result is null, and
// params.model is not consulted.
const IPCValue* rawModel(const IPCValue* turn)
{
    const IPCValue* params = member(turn, {u"params"});
    const IPCValue* mode = member(params, {u"collaborationMode"});
    if (mode && mode->object())
        return member(mode, {u"settings", u"model"});
    return member(params, {u"model"});
}

} // namespace

std::optional<CodexActivitySnapshot> CodexIPCRuntimeProjection::snapshot(Instant now) const
{
    if (!m_state || !m_revision)
        return std::nullopt;
    const IPCValue& state = *m_state;
    const auto statusType = text(member(&state, {u"threadRuntimeStatus", u"type"}));
    QStringList activeFlags;
    if (const IPCValue* flags = member(&state, {u"threadRuntimeStatus", u"activeFlags"});
        flags && flags->array()) {
        for (const IPCValue& flag : *flags->array()) {
            if (const auto name = flag.string())
                activeFlags.append(*name);
        }
    }

    const IPCValue* turn = selectedTurn(state);
    const auto turnStatus = text(member(turn, {u"status"}));
    const auto turnID = text(member(turn, {u"turnId"}));
    const bool namedTurn = turnID && !turnID->trimmed().isEmpty();
    const bool settled = turnStatus == u"completed"_s || turnStatus == u"interrupted"_s;
    // An idle thread has ended its turn if that turn is completed, interrupted or failed. Under
    // systemError only a failed turn with a non-blank id counts; other combinations, such as idle
    // with a turn still inProgress, leave the phase unknown.
    const bool ended = (statusType == u"idle"_s && (settled || turnStatus == u"failed"_s)) ||
                       (statusType == u"systemError"_s && turnStatus == u"failed"_s && namedTurn);

    SessionPhase phase = SessionPhase::unknown;
    QString label = LuneL(u"Codex 桌面状态暂不可用"_s);
    if (statusType == u"active"_s) {
        // Approval is tested first, so it wins when both waiting flags are set.
        if (activeFlags.contains(u"waitingOnApproval"_s))
            phase = SessionPhase::waitingForApproval;
        else if (activeFlags.contains(u"waitingOnUserInput"_s))
            phase = SessionPhase::waitingForUser;
        else
            phase = SessionPhase::running;
        label = LuneL(u"Codex 桌面报告："_s) + ferrolune::label(phase);
    } else if (ended) {
        phase = settled ? SessionPhase::turnEnded : SessionPhase::failed;
        label = LuneL(u"Codex 桌面报告本轮已结束"_s);
    }

    // An active thread whose selected turn is not inProgress keeps its active phase, but the
    // turn's times, model and id are withheld because they do not describe the work under way.
    const IPCValue* relevant = statusType == u"active"_s && turnStatus != u"inProgress"_s ? nullptr : turn;
    std::optional<Instant> runStartedAt;
    const auto startedMs = number(member(relevant, {u"turnStartedAtMs"}));
    // The state counts milliseconds and Instant is built from seconds: 1700000000500 becomes
    // 1700000000.5. A start that is zero, negative or beyond now plus the tolerance is dropped.
    if (startedMs && *startedMs > 0 && *startedMs / 1000 <= unixFromInstant(now) + futureTolerance)
        runStartedAt = instantFromUnix(*startedMs / 1000);
    std::optional<Instant> runEndedAt;
    const auto durationMs = number(member(relevant, {u"durationMs"}));
    // An end needs an accepted start to count from: a duration of 1500 puts it 1.5 seconds later.
    // Without that start, even an ended turn has no end time.
    if (ended && durationMs && *durationMs >= 0 && runStartedAt)
        runEndedAt = *runStartedAt + *durationMs / 1000;

    std::optional<CodexModelConfiguration> model;
    if (const auto modelText = text(rawModel(relevant)))
        model = CodexModelConfiguration::make(*modelText, now);

    // Each snapshot expires 12 seconds after `now`, so a caller has to ask again to keep the
    // activity current, even when the state itself has not changed.
    return CodexActivitySnapshot::make({
        .phase = phase,
        .lastActivityAt = runEndedAt ? runEndedAt : runStartedAt,
        .observedAt = now,
        .evidenceLabel = label,
        .model = model ? std::optional(model->model) : std::nullopt,
        .modelReportedAt = model ? std::optional(now) : std::nullopt,
        .expiresAt = now + lifetimeSeconds,
        .runStartedAt = runStartedAt,
        .runEndedAt = runEndedAt,
        .runtimeObservedAt = now,
        .turnID = relevant ? text(member(relevant, {u"turnId"})) : std::nullopt,
    });
}

} // namespace ferrolune
