#pragma once

#include "core/codex/ipc/CodexIPCFrameReader.h"
#include "core/codex/ipc/CodexRuntimeFollowState.h"
#include "core/json/JsonText.h"
#include "hooksupport/FileDescriptor.h"

#include <QString>
#include <optional>

namespace ferrolune {

class CodexRuntimeObserver;
class IPCValue;

// One connection to the Codex desktop hub, from the handshake to the teardown: each receive
// iteration takes the store's requests, keeps the follows, time-outs, discoveries and heartbeats
// in step, publishes, and reads at most one chunk; every complete message is handled at once.
// Runs on the observer's thread only.
class CodexRuntimeConnection final
{
public:
    static constexpr double requestTimeoutSeconds = 10;
    static constexpr double subscriptionTimeoutSeconds = 10;
    static constexpr double heartbeatSeconds = 5;
    static constexpr double publishSeconds = 1;
    static constexpr double unsupportedRetrySeconds = 300;
    static constexpr double systemErrorSeconds = 2;
    static constexpr int stateVersion = 11;

    CodexRuntimeConnection(CodexRuntimeObserver& observer, FileDescriptor socket);

    // Sends "initialize" and iterates until the observer stops (returns) or an iteration throws
    // (rethrown); tears down on both paths: "following" false to every owner, close, empty map.
    void run();

private:
    void receiveIteration();
    void rearmAndPrune(const QSet<QString>& rearm, double uptime);
    void expireRequests(double now);
    void expireSubscriptions(double now);
    void discoverAndBeat(double now);
    void publish();

    // Incoming messages.
    void handle(const IPCValue& message);
    void handleResponse(const IPCValue& message);
    void handleInitialized(const IPCValue& message);
    void handleDiscovery(const IPCValue& message, const CodexRuntimePendingRequest& request);
    void handleClientStatus(const IPCValue& params);
    void handleState(const IPCValue& message);
    void backOffSystemError(const QString& id, const CodexRuntimeFollow& follow);
    void recoverFailedApply(const QString& id, CodexRuntimeFollow follow, bool wasLive,
                            const std::exception_ptr& error);

    // Outgoing messages; each write failure throws.
    void write(const Json& message);
    void request(const QString& method, const std::optional<QString>& id, const std::optional<QString>& owner,
                 bool heartbeat);
    void sendFollowing(const QString& owner, const QString& id, bool following);
    // Drops the follow of `id` and tells its owner; a failed write throws.
    void unfollow(const QString& id);
    // The same where a failed write does not matter.
    void unfollowQuietly(const QString& id);
    // Gives the conversation up after its follow failed: the follow goes, the healthy time is
    // spoiled and the next discovery scheduled.
    void dropFailedFollow(const QString& id, bool markRetrying);
    void teardown();

    double uptime() const;
    Instant clock() const;

    CodexRuntimeObserver& m_observer;
    FileDescriptor m_socket;
    CodexRuntimeFollowState m_state;
    CodexIPCFrameReader m_reader;
};

} // namespace ferrolune
