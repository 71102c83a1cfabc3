/*
 * Converts the connection record to and from JSON text. Decoding checks only the shape and the
 * types, so a record with another schema version or a malformed generation still loads, and
 * isValid() has to be asked separately.
 */
#include "hooksupport/AgentHookConnection.h"

#include "hooksupport/AgentHookJson.h"
#include "hooksupport/Uuid.h"

namespace ferrolune {

bool AgentHookConnection::isValid() const
{
    return schemaVersion == 1 && Uuid::isValid(generation);
}

nlohmann::json AgentHookConnection::toJson() const
{
    return {{"schemaVersion", schemaVersion}, {"enabled", enabled}, {"generation", generation}};
}

AgentHookConnection AgentHookConnection::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        throw AgentHookFailure(AgentHookFailure::Case::invalidState);
    // Only these three keys are looked up here; a further key in the object is passed over.
    return {
        .schemaVersion = AgentHookJson::requiredInteger(json, "schemaVersion"),
        .enabled = AgentHookJson::requiredBool(json, "enabled"),
        .generation = AgentHookJson::requiredString(json, "generation"),
    };
}

std::string AgentHookConnection::encode() const
{
    return AgentHookJson::encode(toJson());
}

AgentHookConnection AgentHookConnection::decode(std::string_view bytes)
{
    return fromJson(AgentHookJson::parseObject(bytes, AgentHookFailure::Case::invalidState));
}

} // namespace ferrolune
