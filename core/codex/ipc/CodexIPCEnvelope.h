#pragma once

#include "core/json/JsonText.h"

#include <QString>
#include <optional>

namespace ferrolune {

// The messages this client sends to the Codex desktop hub.
class CodexIPCEnvelope final
{
public:
    CodexIPCEnvelope() = delete;

    static inline const QString initialize = QStringLiteral("initialize");
    static inline const QString ownerDiscovery = QStringLiteral("thread-owner-discovery");
    static inline const QString followingChanged = QStringLiteral("thread-stream-following-changed");
    static inline const QString localHost = QStringLiteral("local");

    // A request of `method`, "initialize" or "thread-owner-discovery" (any other throws
    // CodexIPCError(unsupported)): version 0 for "initialize", 1 otherwise; about the conversation
    // `threadID` when given (else it introduces this client), addressed to `owner` when given.
    static Json request(const QString& method, const QString& requestID, const QString& clientID,
                        const std::optional<QString>& threadID, const std::optional<QString>& owner);
    // Asks `owner` to start or stop streaming the state of `threadID` to this client.
    static Json following(const QString& clientID, const QString& owner, const QString& threadID,
                          bool following);
    // This client handles no conversation.
    static Json discoveryAnswer(const QString& requestID);
    // This client serves no request.
    static Json refusal(const QString& requestID);
};

} // namespace ferrolune
