/*
 * Turns Qt strings into the JSON objects sent to the hub. Each builder is a static function that
 * keeps nothing between calls, so the caller supplies the request, client and owner identifiers
 * every time and pairs answers with requests itself. The two messages that can concern a
 * conversation take its parameters from one shared helper, which pins the host to the local one.
 * The answers to the hub's own requests are fixed negatives that echo the request identifier they
 * were given.
 */
#include "core/codex/ipc/CodexIPCEnvelope.h"

#include "core/codex/ipc/CodexIPCError.h"

namespace ferrolune {

namespace {

Json conversation(const QString& threadID)
{
    return Json{{"hostId", CodexIPCEnvelope::localHost.toStdString()},
                {"conversationId", threadID.toStdString()}};
}

} // namespace

Json CodexIPCEnvelope::request(const QString& method, const QString& requestID, const QString& clientID,
                               const std::optional<QString>& threadID, const std::optional<QString>& owner)
{
    // Checked before anything is built, since the version below treats whatever is not
    // `initialize` as version 1.
    if (method != initialize && method != ownerDiscovery)
        throw CodexIPCError(CodexIPCErrorCase::unsupported);
    Json message{{"type", "request"},
                 {"requestId", requestID.toStdString()},
                 {"sourceClientId", clientID.toStdString()},
                 {"version", method == initialize ? 0 : 1},
                 {"method", method.toStdString()},
                 {"params", threadID ? conversation(*threadID) : Json{{"clientType", "ferrolune"}}}};
    // Without an owner the key is left out altogether rather than sent as null.
    if (owner)
        message["targetClientId"] = owner->toStdString();
    return message;
}

Json CodexIPCEnvelope::following(const QString& clientID, const QString& owner, const QString& threadID,
                                 bool following)
{
    Json params = conversation(threadID);
    // Start and stop are the same message; this flag alone tells them apart.
    params["following"] = following;
    return Json{{"type", "broadcast"},
                {"sourceClientId", clientID.toStdString()},
                {"targetClientIds", Json::array({owner.toStdString()})},
                {"version", 1},
                {"method", followingChanged.toStdString()},
                {"params", std::move(params)}};
}

Json CodexIPCEnvelope::discoveryAnswer(const QString& requestID)
{
    return Json{{"type", "client-discovery-response"},
                {"requestId", requestID.toStdString()},
                {"response", Json{{"canHandle", false}}}};
}

Json CodexIPCEnvelope::refusal(const QString& requestID)
{
    return Json{{"type", "response"},
                {"requestId", requestID.toStdString()},
                {"resultType", "error"},
                {"error", "unsupported-method"}};
}

} // namespace ferrolune
