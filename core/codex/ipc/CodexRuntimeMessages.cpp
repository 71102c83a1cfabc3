// The messages of the desktop hub: what each incoming one changes in the follow state.
#include "core/codex/CodexSessionID.h"
#include "core/codex/ipc/CodexIPCEnvelope.h"
#include "core/codex/ipc/CodexIPCError.h"
#include "core/codex/ipc/CodexRuntimeConnection.h"
#include "core/codex/ipc/CodexRuntimeObserver.h"
#include "core/codex/ipc/IPCValue.h"
#include "hooksupport/Uuid.h"

#include <algorithm>

namespace ferrolune {

namespace {

std::optional<QString> text(const IPCValue* value)
{
    return value ? value->string() : std::nullopt;
}

std::optional<QString> member(const IPCValue& value, const QString& key)
{
    return text(value[key]);
}

// Gives an id only for text that is a valid UUID, so both callers treat a malformed client id like
// a missing one.
std::optional<QString> clientIDOf(const IPCValue* value)
{
    const auto id = text(value);
    if (!id || !Uuid::isValid(id->toStdString()))
        return std::nullopt;
    return id;
}

// The runtime status the desktop app reports for the conversation.
std::optional<QString> runtimeStatus(const CodexIPCRuntimeProjection& projection)
{
    if (!projection.state())
        return std::nullopt;
    const IPCValue* status = (*projection.state())[QStringLiteral("threadRuntimeStatus")];
    return status ? member(*status, QStringLiteral("type")) : std::nullopt;
}

bool endsTurn(const CodexActivitySnapshot& snapshot)
{
    return snapshot.phase == SessionPhase::turnEnded || snapshot.phase == SessionPhase::failed;
}

} // namespace

// Routes one message by its type; unknown types are ignored. Discovery and other requests from the
// hub are answered under their own request id, so one without an id gets no answer.
void CodexRuntimeConnection::handle(const IPCValue& message)
{
    const auto type = member(message, QStringLiteral("type"));
    if (!type)
        return;
    const auto requestID = member(message, QStringLiteral("requestId"));
    if (*type == u"response") {
        handleResponse(message);
    } else if (*type == u"client-discovery-request") {
        if (requestID)
            write(CodexIPCEnvelope::discoveryAnswer(*requestID));
    } else if (*type == u"request") {
        if (requestID)
            write(CodexIPCEnvelope::refusal(*requestID));
    } else if (*type == u"broadcast") {
        if (const IPCValue* targets = message[QStringLiteral("targetClientIds")];
            targets && targets->array()) {
            const auto& list = *targets->array();
            // A broadcast with a target list is dropped unless the list names this client's
            // current id. One without a list passes here; handleState() then still insists on a
            // list, while handleClientStatus() does not.
            if (std::none_of(list.cbegin(), list.cend(),
                             [&](const IPCValue& target) { return target.string() == m_state.clientID; }))
                return;
        }
        const auto method = member(message, QStringLiteral("method"));
        const IPCValue* params = message[QStringLiteral("params")];
        if (method == u"client-status-changed" && params)
            handleClientStatus(*params);
        else if (method == u"thread-stream-state-changed")
            handleState(message);
    }
}

void CodexRuntimeConnection::handleResponse(const IPCValue& message)
{
    const auto requestID = member(message, QStringLiteral("requestId"));
    if (!requestID)
        return;
    const auto entry = m_state.pending.constFind(*requestID);
    if (entry == m_state.pending.cend())
        return;
    // Copied because the erase ends the entry's life. Erasing before the handlers run makes a
    // second response with the same id find nothing, and leaves the handlers free to change
    // `pending`.
    CodexRuntimePendingRequest answered = *entry;
    m_state.pending.erase(entry);
    if (answered.id)
        handleDiscovery(message, answered);
    else
        handleInitialized(message);
}

void CodexRuntimeConnection::handleInitialized(const IPCValue& message)
{
    const IPCValue* result = message[QStringLiteral("result")];
    const auto clientID = result ? clientIDOf((*result)[QStringLiteral("clientId")]) : std::nullopt;
    // The handshake belongs to no session, so there is no retry entry to schedule as after a
    // failed discovery; a bad answer is thrown to the caller instead.
    if (member(message, QStringLiteral("resultType")) != u"success" ||
        member(message, QStringLiteral("method")) != CodexIPCEnvelope::initialize || !clientID)
        throw CodexIPCError(CodexIPCErrorCase::malformed);
    // Replaces the placeholder id. From here on broadcasts targeted at this client match, and
    // health() no longer reports connecting because of the placeholder.
    m_state.clientID = *clientID;
}

void CodexRuntimeConnection::handleDiscovery(const IPCValue& message,
                                             const CodexRuntimePendingRequest& answered)
{
    auto& state = m_state;
    const QString id = *answered.id;
    // The store's choice may have changed while the request was under way; an answer for a session
    // no longer requested changes nothing.
    if (!state.requested.contains(id))
        return;
    // A heartbeat only checks an existing follow. If the turn ended or the follow was dropped
    // meanwhile, its late answer must not count as a failure or start anything.
    if (answered.heartbeat && (state.terminal.contains(id) || !state.follows.contains(id)))
        return;
    const auto owner = clientIDOf(message[QStringLiteral("handledByClientId")]);
    const bool found = member(message, QStringLiteral("resultType")) == u"success" &&
                       member(message, QStringLiteral("method")) == CodexIPCEnvelope::ownerDiscovery && owner;
    if (!found) {
        dropFailedFollow(id, answered.heartbeat);
        state.terminalSnapshots.remove(id);
        publish();
        return;
    }
    // A found owner clears the discovery count, so the next failed follow waits 2 s again. The
    // stream's own failure count in `backoffs` is separate and stays.
    state.retryAt.remove(id);
    state.attempts.remove(id);
    if (!answered.heartbeat) {
        // The new follow starts with an empty projection and counts as waiting from now.
        // handleState() accepts updates only for an entry in `follows`, and only from the owner
        // stored here.
        state.follows.insert(id, CodexRuntimeFollow{*owner, {}, uptime()});
        sendFollowing(*owner, id, true);
    } else if (state.follows.value(id).owner != *owner) {
        // The conversation moved to another client; the next discovery finds it there.
        dropFailedFollow(id, true);
        publish();
    }
}

void CodexRuntimeConnection::handleClientStatus(const IPCValue& params)
{
    const auto client = member(params, QStringLiteral("clientId"));
    if (member(params, QStringLiteral("status")) != u"disconnected" || !client)
        return;
    auto& state = m_state;
    // The ids are collected first because the second loop removes entries from `follows`, which
    // must not happen while iterating over it.
    QStringList gone;
    for (auto follow = state.follows.cbegin(); follow != state.follows.cend(); ++follow) {
        if (follow->owner == *client)
            gone.append(follow.key());
    }
    for (const QString& id : gone) {
        // Its owner is gone: nobody to tell.
        state.follows.remove(id);
        state.terminalSnapshots.remove(id);
        state.spoilHealthyTime(id);
        state.retrying.insert(id);
        state.retry(id, uptime());
        // A heartbeat still under way for this conversation is forgotten too, so handleResponse()
        // ignores its answer and the retry scheduled above is not disturbed.
        state.forgetRequests(id);
    }
    if (!gone.isEmpty())
        publish();
}

void CodexRuntimeConnection::handleState(const IPCValue& message)
{
    auto& state = m_state;
    const IPCValue* params = message[QStringLiteral("params")];
    const auto conversation = params ? member(*params, QStringLiteral("conversationId")) : std::nullopt;
    if (!conversation)
        return;
    // The hub sends the bare conversation id, while the keys of the follow state carry the session
    // prefix.
    const QString id = CodexSessionID::sessionPrefix + *conversation;
    const auto found = state.follows.constFind(id);
    if (found == state.follows.cend())
        return;
    // Works on a copy. The branches below may remove the stored entry and still need the owner to
    // end the subscription, and a failed apply leaves the stored projection untouched.
    CodexRuntimeFollow follow = *found;
    const IPCValue* targets = message[QStringLiteral("targetClientIds")];
    // Only the followed owner may change this state, and only for the local host. Other messages
    // are ignored without counting as a failure.
    if (member(message, QStringLiteral("sourceClientId")) != follow.owner || !targets || !targets->array() ||
        member(*params, QStringLiteral("hostId")) != CodexIPCEnvelope::localHost)
        return;

    const IPCValue* change = (*params)[QStringLiteral("change")];
    const IPCValue* version = message[QStringLiteral("version")];
    // A missing change or another version means the stream cannot be read, so the follow is
    // dropped rather than retried as a failure: `attempts` and the failure count stay as they are.
    // The session moves from `retrying` to `unsupported` and gets a fixed wait, and the owner is
    // told to stop sending.
    if (!change || !version || version->number() != stateVersion) {
        const double now = uptime();
        state.follows.remove(id);
        state.terminalSnapshots.remove(id);
        state.forgetRequests(id);
        state.unsupported.insert(id);
        state.retrying.remove(id);
        state.retryAt.insert(id, now + unsupportedRetrySeconds);
        state.spoilHealthyTime(id);
        sendFollowing(follow.owner, id, false);
        publish();
        return;
    }

    // Read before apply(), which may change the revision: recovery depends on whether the stream
    // was live before this update.
    const bool wasLive = follow.isLive();
    // Patches only continue a snapshot; until one came they mean nothing.
    if (!wasLive && member(*change, QStringLiteral("type")) == u"patches")
        return;
    bool changed = false;
    try {
        changed = follow.projection.apply(*change, *conversation);
    } catch (...) {
        recoverFailedApply(id, std::move(follow), wasLive, std::current_exception());
        return;
    }

    const Instant date = clock();
    const auto status = runtimeStatus(follow.projection);
    // A system error whose snapshot shows a failed turn goes on and is handled as an ended turn
    // below. With any other phase, or no snapshot, the turn's outcome is not known, so the follow
    // is dropped and tried again later.
    if (status == u"systemError") {
        const auto snapshot = follow.projection.snapshot(date);
        if (!snapshot || snapshot->phase != SessionPhase::failed) {
            backOffSystemError(id, follow);
            return;
        }
    }
    // Reached only by an update that applied, so earlier trouble is cleared and the healthy time
    // starts or runs on. This holds for unchanged updates too, which then stop at the next check.
    state.retrying.remove(id);
    state.unsupported.remove(id);
    state.markHealthy(id, uptime());
    state.follows.insert(id, follow);
    if (!changed)
        return;
    // The plan hears of the turn before the follow may end. An intent this turn fulfils is dropped
    // here; one left over becomes due at once in take() if the conversation turns terminal below.
    if (const auto snapshot = follow.projection.snapshot(date))
        state.rearmPlan.observed(id, snapshot->turnID, snapshot->phase);
    // A conversation not loaded in the app shows an old turn: never a reason to stop following.
    if (status != u"notLoaded") {
        const auto snapshot = follow.projection.snapshot(date);
        if (snapshot && endsTurn(*snapshot)) {
            // The last snapshot is kept because the follow is removed next; snapshots() goes on
            // showing the ended turn until its phase becomes unknown.
            state.terminalSnapshots.insert(id, *snapshot);
            state.terminal.insert(id);
            state.follows.remove(id);
            state.forgetRequests(id);
            sendFollowing(follow.owner, id, false);
        }
    }
    // Makes publishing overdue at any uptime instead of calling publish() here, as the failure
    // paths do.
    state.publishDue = -std::numeric_limits<double>::infinity();
}

void CodexRuntimeConnection::backOffSystemError(const QString& id, const CodexRuntimeFollow& follow)
{
    auto& state = m_state;
    const double now = uptime();
    // recordFailure() returns 0 for a first failure, so the maximum makes even that one wait
    // systemErrorSeconds. Later failures wait longer once their backoff exceeds it.
    const double delay = std::max(systemErrorSeconds, state.backoffs[id].recordFailure(now));
    state.follows.remove(id);
    state.terminalSnapshots.remove(id);
    state.forgetRequests(id);
    state.retryAt.insert(id, now + delay);
    state.retrying.insert(id);
    sendFollowing(follow.owner, id, false);
    publish();
}

// Has three outcomes: a stream that was never live keeps waiting, a first failure subscribes again
// at once, and a repeated one drops the follow until its delay is over. In each the projection is
// emptied, and the session stays in `retrying` at least until a later message settles it.
void CodexRuntimeConnection::recoverFailedApply(const QString& id, CodexRuntimeFollow follow, bool wasLive,
                                                const std::exception_ptr& error)
{
    auto& state = m_state;
    state.retrying.insert(id);
    follow.projection.reset();
    state.terminalSnapshots.remove(id);
    // No failure is recorded for a stream that never went live, and `waitingSince` is left alone.
    // Renewing it would let a stream of bad first updates put off the time-out again and again.
    if (!wasLive) {
        // Still waiting: the subscription time-out runs on from when it began.
        state.follows.insert(id, follow);
        publish();
        return;
    }
    m_observer.diagnose(CodexRuntimeObserver::diagnosticText(error));
    const double now = uptime();
    const double delay = state.backoffs[id].recordFailure(now);
    // For example, a first failure gives 0 and skips this branch. A second one without a long
    // enough healthy stretch in between gives 2 s, or the longest delay if that is less, and the
    // follow is given up until then.
    if (delay != 0) {
        state.follows.remove(id);
        state.forgetRequests(id);
        state.retryAt.insert(id, now + delay);
        sendFollowing(follow.owner, id, false);
        publish();
        return;
    }
    // The first failure of a healthy stream subscribes again at once.
    follow.waitingSince = now;
    const QString owner = follow.owner;
    state.follows.insert(id, follow);
    publish();
    sendFollowing(owner, id, true);
}

} // namespace ferrolune
