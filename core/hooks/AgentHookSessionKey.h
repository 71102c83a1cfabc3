#pragma once

#include "hooksupport/AgentHookEnvelope.h"

#include <string>
#include <string_view>

// The identifiers other parts of the application key hook observations on.
namespace ferrolune::AgentHookSessionKey {

// The provider's raw value, ":" and the agent's session (for Cursor: conversation) identifier,
// or "unattributed" when the envelope carries none.
std::string of(const AgentHookEnvelope& envelope);

// The key of the envelope's quota sample: "quota:" and its session key.
std::string quotaID(const AgentHookEnvelope& envelope);

// The agent's own identifier that names the session, if the envelope has one.
const std::optional<std::string>& sourceID(const AgentHookEnvelope& envelope);

// 32 lowercase hexadecimal digits naming one waiting or end of one turn under one generation;
// notifications are de-duplicated by it, so equal inputs must always give the same text.
std::string occurrenceID(std::string_view generation, std::string_view sessionKey, std::string_view turnID,
                         AgentHookEventKind kind);

} // namespace ferrolune::AgentHookSessionKey
