/*
 * Keeps the desktop hub's view of followed conversations in step with what the observer asks for,
 * on a single thread. Each pass prunes and expires first, then sends discoveries and heartbeats,
 * then waits briefly for input, so new requests are made only from current bookkeeping.
 * Conversations are keyed by prefixed session ids in m_state, and the prefix is cut off just
 * before a message is built. Every request leaves a pending entry, which blocks a second discovery
 * or heartbeat for that conversation and drives the time-outs. Errors that end the connection
 * travel as exceptions up to run, which tears down before passing them on.
 */
#include "core/codex/ipc/CodexRuntimeConnection.h"

#include "core/codex/CodexSessionID.h"
#include "core/codex/ipc/CodexConnectionInterruption.h"
#include "core/codex/ipc/CodexIPCEnvelope.h"
#include "core/codex/ipc/CodexIPCError.h"
#include "core/codex/ipc/CodexIPCSocket.h"
#include "core/codex/ipc/CodexRuntimeObserver.h"
#include "hooksupport/Uuid.h"

namespace ferrolune {

CodexRuntimeConnection::CodexRuntimeConnection(CodexRuntimeObserver& observer, FileDescriptor socket)
    : m_observer(observer), m_socket(std::move(socket))
{}

void CodexRuntimeConnection::run()
{
    try {
        // Both timers start out due, so the first pass that reaches discoverAndBeat need not wait
        // a whole interval.
        m_state.heartbeatDue = m_state.publishDue = uptime();
        request(CodexIPCEnvelope::initialize, std::nullopt, std::nullopt, false);
        while (!m_observer.m_requests.stopped())
            receiveIteration();
    } catch (...) {
        teardown();
        throw;
    }
    teardown();
}

void CodexRuntimeConnection::receiveIteration()
{
    // Taken before other work; the exception leaves through run, so the old follows are released
    // and the socket closed before anybody reconnects.
    if (m_observer.m_requests.takeReconnectRequest())
        throw CodexConnectionInterruption(CodexConnectionInterruptionCase::reconnectRequested);
    CodexRuntimeRequests::Configuration configuration = m_observer.m_requests.configuration();
    m_state.requested = std::move(configuration.requested);
    rearmAndPrune(configuration.rearm, uptime());
    // Read again because rearming may have written to the socket, and the expiries should measure
    // from the present.
    const double now = uptime();
    expireRequests(now);
    expireSubscriptions(now);
    // Discoveries and heartbeats carry the client id, so none go out until the handshake has
    // supplied one. Expiry above runs regardless, which is what bounds the handshake.
    if (m_state.clientID != CodexRuntimeFollowState::initializingClient)
        discoverAndBeat(now);
    if (const auto message = m_reader.readOnce(m_socket.get(), now, CodexIPCSocket::waitMilliseconds))
        handle(*message);
}

// Brings the follows and retry records in line with the requested conversations. Rearmed ones are
// cleared so that discovery can start afresh, and unrequested ones are dropped.
void CodexRuntimeConnection::rearmAndPrune(const QSet<QString>& rearm, double now)
{
    auto& state = m_state;
    // Notes which turn each conversation to rearm shows right now, before its follow is removed
    // below. One without a follow or a turn id gets no entry.
    QHash<QString, QString> turns;
    if (!rearm.isEmpty()) {
        const Instant date = clock();
        for (const QString& id : rearm) {
            const auto follow = state.follows.constFind(id);
            if (follow == state.follows.cend())
                continue;
            const auto snapshot = follow->projection.snapshot(date);
            if (snapshot && snapshot->turnID)
                turns.insert(id, *snapshot->turnID);
        }
    }
    state.rearmPlan.configure(state.requested, rearm, turns, now);

    QSet<QString> live;
    for (auto follow = state.follows.cbegin(); follow != state.follows.cend(); ++follow) {
        if (follow->isLive())
            live.insert(follow.key());
    }
    QSet<QString> rearmed = state.rearmPlan.take(state.terminal, live, now);
    QSet<QString> dormant;
    for (const QString& id : state.requested) {
        if (state.terminal.contains(id))
            dormant.insert(id);
    }
    // Terminal conversations are otherwise skipped by discovery; the plan may pick one of them per
    // pass to be tried again.
    if (const auto probe = state.rearmPlan.dormantProbe(dormant, now))
        rearmed.insert(*probe);
    for (const QString& id : rearmed) {
        unfollow(id);
        state.forgetRequests(id);
        // The backoff is cleared only for terminal conversations, so this test must run before
        // they are subtracted from the terminal set below.
        if (state.terminal.contains(id))
            state.backoffs.remove(id);
        // With no retry time left, discoverAndBeat may ask for this conversation in the same pass.
        state.retryAt.remove(id);
    }

    const QSet<QString> wanted(state.requested.cbegin(), state.requested.cend());
    state.terminal.subtract(rearmed);
    state.terminal.intersect(wanted);
    state.retrying.intersect(wanted);
    state.unsupported.intersect(wanted);
    // Works on a copy of the keys because unfollow erases from the map.
    for (const QString& id : state.follows.keys()) {
        if (!wanted.contains(id))
            unfollow(id);
    }
    const auto unwanted = [&](const auto& entry) { return !wanted.contains(entry.key()); };
    if (state.requested != state.lastRequested) {
        state.backoffs.removeIf(unwanted);
        state.retryAt.removeIf(unwanted);
        state.attempts.removeIf(unwanted);
        // The handshake's entry has no conversation id and must survive, or its time-out would be
        // lost.
        state.pending.removeIf(
            [&](const auto& entry) { return entry.value().id && !wanted.contains(*entry.value().id); });
        state.lastRequested = state.requested;
    }
    state.terminalSnapshots.removeIf(unwanted);
}

// Gives up on requests unanswered for more than 10 seconds: one sent at 100 is kept at 110 and
// expires just after. The loop runs over copied keys since entries are erased on the way.
void CodexRuntimeConnection::expireRequests(double now)
{
    auto& state = m_state;
    for (const QString& requestID : state.pending.keys()) {
        const auto entry = state.pending.constFind(requestID);
        if (entry == state.pending.cend() || now - entry->at <= requestTimeoutSeconds)
            continue;
        CodexRuntimePendingRequest expired = *entry;
        state.pending.erase(entry);
        // An unanswered handshake ends the connection.
        if (!expired.id)
            throw CodexIPCError(CodexIPCErrorCase::revisionGap);
        const QString& id = *expired.id;
        // A late heartbeat says nothing new about a conversation that is terminal or no longer
        // followed, so only its pending entry goes.
        if (expired.heartbeat && (state.terminal.contains(id) || !state.follows.contains(id)))
            continue;
        unfollowQuietly(id);
        state.spoilHealthyTime(id);
        if (expired.heartbeat)
            state.retrying.insert(id);
        if (!state.terminal.contains(id))
            state.retry(id, now);
        publish();
    }
}

// Only follows that have not become live can expire here; a live one is watched through its
// heartbeats instead.
void CodexRuntimeConnection::expireSubscriptions(double now)
{
    for (const QString& id : m_state.follows.keys()) {
        const auto follow = m_state.follows.constFind(id);
        if (follow == m_state.follows.cend() || follow->isLive() ||
            now - follow->waitingSince <= subscriptionTimeoutSeconds)
            continue;
        dropFailedFollow(id, true);
        publish();
    }
}

void CodexRuntimeConnection::discoverAndBeat(double now)
{
    auto& state = m_state;
    for (const QString& id : state.requested) {
        // A conversation without a recorded retry time gets minus infinity and is due at once. The
        // pending check keeps discovery to one outstanding request each, however often this loop
        // runs.
        if (state.follows.contains(id) || state.terminal.contains(id) ||
            state.retryAt.value(id, -std::numeric_limits<double>::infinity()) > now ||
            state.hasPendingRequest(id))
            continue;
        request(CodexIPCEnvelope::ownerDiscovery, id, std::nullopt, false);
    }
    if (now >= state.heartbeatDue) {
        // A heartbeat is an owner discovery addressed to the known owner. Conversations with a
        // request outstanding are skipped, as that request's time-out already covers them.
        const auto follows = state.follows;
        for (auto follow = follows.cbegin(); follow != follows.cend(); ++follow) {
            if (!state.hasPendingRequest(follow.key()))
                request(CodexIPCEnvelope::ownerDiscovery, follow.key(), follow->owner, true);
        }
        // Counted from now, not from the missed due time, so a delayed pass causes one round of
        // heartbeats rather than several in a row.
        state.heartbeatDue = now + heartbeatSeconds;
    }
    if (now >= state.publishDue) {
        publish();
        state.publishDue = now + publishSeconds;
    }
}

// Health is reported on every call, but the snapshots only when shouldDeliver agrees. What was
// delivered and when is recorded for that next decision.
void CodexRuntimeConnection::publish()
{
    const Instant date = clock();
    m_observer.reportHealth(m_state.health());
    CodexRuntimeFollowState::Snapshots map = m_state.snapshots(date);
    const double now = uptime();
    if (!m_state.shouldDeliver(map, date, now))
        return;
    m_state.lastDelivered = map;
    m_state.lastDeliveredAt = now;
    m_observer.deliver(map);
}

void CodexRuntimeConnection::write(const Json& message)
{
    CodexIPCSocket::send(m_socket.get(), CodexIPCFrameReader::frame(dumpJson(message)));
}

void CodexRuntimeConnection::request(const QString& method, const std::optional<QString>& id,
                                     const std::optional<QString>& owner, bool heartbeat)
{
    const QString requestID = QString::fromStdString(Uuid::random().text());
    std::optional<QString> threadID;
    if (id)
        threadID = id->mid(CodexSessionID::sessionPrefix.size());
    const Json message = CodexIPCEnvelope::request(method, requestID, m_state.clientID, threadID, owner);
    // Recorded before the write, so the time-out is already counting once the message is out.
    m_state.pending.insert(requestID, {id, uptime(), heartbeat});
    write(message);
}

void CodexRuntimeConnection::sendFollowing(const QString& owner, const QString& id, bool following)
{
    write(CodexIPCEnvelope::following(m_state.clientID, owner, id.mid(CodexSessionID::sessionPrefix.size()),
                                      following));
}

void CodexRuntimeConnection::unfollow(const QString& id)
{
    const auto follow = m_state.follows.constFind(id);
    if (follow == m_state.follows.cend())
        return;
    // The owner is copied because erasing invalidates the iterator. Erasing comes before the send
    // so that the follow is gone even when the write throws, which unfollowQuietly relies on.
    const QString owner = follow->owner;
    m_state.follows.erase(follow);
    sendFollowing(owner, id, false);
}

void CodexRuntimeConnection::unfollowQuietly(const QString& id)
{
    try {
        unfollow(id);
    } catch (const std::exception&) {
        // The follow is gone all the same; a broken socket ends the connection at its next read.
    }
}

void CodexRuntimeConnection::dropFailedFollow(const QString& id, bool markRetrying)
{
    unfollowQuietly(id);
    m_state.spoilHealthyTime(id);
    if (markRetrying)
        m_state.retrying.insert(id);
    // Schedules the next attempt from a fresh uptime; until then discoverAndBeat passes over the
    // conversation.
    m_state.retry(id, uptime());
}

void CodexRuntimeConnection::teardown()
{
    // Each send has its own try, so one failure does not keep the remaining owners from being
    // told. The socket must stay open until this loop is done.
    for (auto follow = m_state.follows.cbegin(); follow != m_state.follows.cend(); ++follow) {
        try {
            sendFollowing(follow->owner, follow.key(), false);
        } catch (const std::exception&) {
            // The socket closes next anyway.
        }
    }
    m_socket.reset();
    // The empty map withdraws the activities delivered earlier, which nothing would update any
    // more.
    m_observer.deliver({});
}

// Intervals and time-outs use this reading, while clock supplies the dates put into snapshots; the
// two are not interchangeable.
double CodexRuntimeConnection::uptime() const
{
    return m_observer.m_options.uptime();
}

Instant CodexRuntimeConnection::clock() const
{
    return m_observer.m_options.clock();
}

} // namespace ferrolune
