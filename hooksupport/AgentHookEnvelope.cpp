/*
 * Converts a hook event record between struct, JSON and bytes, and decides whether a record is
 * acceptable. Encoding runs through toJson() and the shared JSON encoder; decoding parses the
 * bytes first and then builds the struct in fromJson(). Decoding settles only shape and types, so
 * a decoded record still has to pass isValid(), which checks identifiers, times and the rules that
 * tie kind, provider and windows together.
 */
#include "hooksupport/AgentHookEnvelope.h"

#include "hooksupport/AgentHookJson.h"
#include "hooksupport/AgentHookLimits.h"
#include "hooksupport/AgentHookProjection.h"
#include "hooksupport/Uuid.h"

#include <algorithm>

namespace ferrolune {

namespace {
// How far ahead of the reader's clock a writer may have stamped a record.
constexpr double clockAllowance = 1.0;

bool hasDistinctNames(const std::vector<AgentHookRateWindow>& windows)
{
    // Compares each window with those after it; the list is short, because isValid() refuses more
    // than three before calling this.
    for (auto window = windows.begin(); window != windows.end(); ++window) {
        if (std::any_of(std::next(window), windows.end(),
                        [&](const AgentHookRateWindow& other) { return other.name == window->name; }))
            return false;
    }
    return true;
}

bool isValidID(const std::optional<std::string>& id)
{
    // An absent identifier passes here; isValid() separately demands one where the kind needs it.
    return !id || AgentHookProjection::validID(*id);
}
} // namespace

// With now = 100, a stamp of 101 still passes and 101.5 does not. A stamp slightly ahead gives a
// negative age, which the lifetime check accepts. A stamp equal to notBefore passes.
bool AgentHookEnvelope::receivedWithin(Instant receivedAt, Instant now, Instant notBefore)
{
    // Comparisons are written so that a NaN time fails them.
    return receivedAt >= notBefore && receivedAt <= now + clockAllowance &&
           now - receivedAt <= AgentHookLimits::eventLifetime;
}

bool AgentHookEnvelope::isValid(Instant now, Instant notBefore) const
{
    if (schemaVersion != 1 || !Uuid::isValid(generation) || !Uuid::isValid(receiptID))
        return false;
    if (!receivedWithin(receivedAt, now, notBefore))
        return false;
    if (!isValidID(sessionID) || !isValidID(conversationID) || !isValidID(sourceEventID))
        return false;
    if (turnID && !AgentHookProjection::validTurnID(*turnID, provider))
        return false;
    const bool isQuota = kind == AgentHookEventKind::quota;
    // A quota sample may stand without a session; any other kind needs a session or conversation
    // to belong to.
    if (!isQuota && !sessionID && !conversationID)
        return false;
    if (rateLimits.size() > 3 || !hasDistinctNames(rateLimits))
        return false;
    if (!isQuota && !rateLimits.empty())
        return false;
    if (isQuota && provider != AgentHookProvider::claude)
        return false;
    // Resets are measured from receivedAt, not now, so this verdict does not change as the record
    // ages. An empty list passes, even for a quota event.
    return std::all_of(rateLimits.begin(), rateLimits.end(), [&](const AgentHookRateWindow& window) {
        return window.hasValidPercentage() && window.resetsWithinHorizonOf(receivedAt);
    });
}

nlohmann::json AgentHookEnvelope::toJson() const
{
    nlohmann::json windows = nlohmann::json::array();
    for (const auto& window : rateLimits)
        windows.push_back(window.toJson());
    nlohmann::json json{
        {"schemaVersion", schemaVersion},   {"provider", provider},     {"generation", generation},
        {"receiptID", receiptID},           {"receivedAt", receivedAt}, {"kind", kind},
        {"rateLimits", std::move(windows)},
    };
    AgentHookJson::setOptional(json, "sessionID", sessionID);
    AgentHookJson::setOptional(json, "conversationID", conversationID);
    AgentHookJson::setOptional(json, "turnID", turnID);
    AgentHookJson::setOptional(json, "sourceEventID", sourceEventID);
    return json;
}

AgentHookEnvelope AgentHookEnvelope::fromJson(const nlohmann::json& json)
{
    using namespace AgentHookJson;
    if (!json.is_object())
        throw AgentHookFailure(AgentHookFailure::Case::invalidState);
    // Required even when there are no windows, which matches toJson() writing the array
    // unconditionally.
    const auto& windows = required(json, "rateLimits");
    if (!windows.is_array())
        throw AgentHookFailure(AgentHookFailure::Case::invalidState);
    AgentHookEnvelope envelope{
        .schemaVersion = requiredInteger(json, "schemaVersion"),
        .provider = required(json, "provider").get<AgentHookProvider>(),
        .generation = requiredString(json, "generation"),
        .receiptID = requiredString(json, "receiptID"),
        .receivedAt = requiredNumber(json, "receivedAt"),
        .kind = required(json, "kind").get<AgentHookEventKind>(),
        .sessionID = optionalString(json, "sessionID"),
        .conversationID = optionalString(json, "conversationID"),
        .turnID = optionalString(json, "turnID"),
        .sourceEventID = optionalString(json, "sourceEventID"),
        .rateLimits = {},
    };
    // Accepts a list of any length; the limit of three and the distinct names are left to
    // isValid().
    for (const auto& window : windows)
        envelope.rateLimits.push_back(AgentHookRateWindow::fromJson(window));
    return envelope;
}

std::string AgentHookEnvelope::encode() const
{
    return AgentHookJson::encode(toJson());
}

AgentHookEnvelope AgentHookEnvelope::decode(std::string_view bytes)
{
    return fromJson(AgentHookJson::parseObject(bytes, AgentHookFailure::Case::invalidState));
}

} // namespace ferrolune
