#pragma once

#include "hooksupport/AgentHookEnvelope.h"
#include "hooksupport/AgentHookFailure.h"

#include <string_view>

namespace ferrolune {

// Turns the JSON an agent writes to a hook command into one envelope, translating each agent's
// event vocabulary and copying only identifiers that pass the rules below. No state, no files.
class AgentHookProjection
{
public:
    AgentHookProjection() = delete;

    // The envelope of one hook event; throws AgentHookFailure(invalidInput or unsupportedEvent).
    static AgentHookEnvelope project(std::string_view input, AgentHookProvider provider,
                                     std::string_view event, std::string_view generation, Instant now);

    // 1 to 128 bytes, each an ASCII letter or digit, "-", ".", ":" or "_".
    static bool validID(std::string_view id);

    // A valid id, or for Qwen Code also its prompt id form: a UUID, "########", a decimal number.
    static bool validTurnID(std::string_view id, AgentHookProvider provider);
};

} // namespace ferrolune
