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

    // The event names the relay takes on its command line: the provider's events, and for Claude
    // Code also its status line.
    static bool acceptsEvent(AgentHookProvider provider, std::string_view event);

    // Claude Code's status line, relayed as a quota sample.
    static bool isStatusLine(AgentHookProvider provider, std::string_view event);

    // Whether some input of the provider projects to `kind`; no other kind is to be believed of it.
    static bool produces(AgentHookProvider provider, AgentHookEventKind kind);

    // 1 to 128 bytes, each an ASCII letter or digit, "-", ".", ":" or "_".
    static bool validID(std::string_view id);

    // A valid id, or for Qwen Code also its prompt id form: a UUID, "########", a decimal number.
    static bool validTurnID(std::string_view id, AgentHookProvider provider);
};

} // namespace ferrolune
