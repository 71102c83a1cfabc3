#include "core/hooks/AgentHookProviderMapping.h"

namespace ferrolune {

AgentProvider agentProvider(AgentHookProvider provider)
{
    switch (provider) {
    case AgentHookProvider::claude:
        return AgentProvider::claude;
    case AgentHookProvider::cursor:
        return AgentProvider::cursor;
    case AgentHookProvider::qwen:
        return AgentProvider::qwenCode;
    case AgentHookProvider::qoder:
        return AgentProvider::qoder;
    case AgentHookProvider::kimi:
        return AgentProvider::kimiCode;
    case AgentHookProvider::codebuddy:
        break;
    }
    return AgentProvider::codeBuddy;
}

std::optional<AgentHookProvider> agentHookProvider(const AgentProvider& agent)
{
    for (const AgentHookProvider provider : allCases<AgentHookProvider>()) {
        if (agentProvider(provider) == agent)
            return provider;
    }
    return std::nullopt;
}

} // namespace ferrolune
