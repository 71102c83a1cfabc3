/*
 * Translates between hook providers and agents through AgentCatalog; an agent the catalogue does
 * not know, or one without a hook, gives nullopt.
 */
#include "core/hooks/AgentHookProviderMapping.h"

#include "core/model/AgentCatalog.h"

namespace ferrolune {

AgentProvider agentProvider(AgentHookProvider provider)
{
    return AgentCatalog::hooked(provider).provider;
}

std::optional<AgentHookProvider> agentHookProvider(const AgentProvider& agent)
{
    const AgentDescriptor* descriptor = AgentCatalog::find(agent);
    return descriptor ? descriptor->hook : std::nullopt;
}

} // namespace ferrolune
