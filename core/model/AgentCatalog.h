#pragma once

#include "core/model/AgentDescriptor.h"

namespace ferrolune {

// The 22 agents the system knows and offers, in the order the connections page lists them.
class AgentCatalog
{
public:
    AgentCatalog() = delete;

    static const QList<AgentDescriptor>& all();
    // The agents that have a place (not negative) in the order `place` names, in that order.
    static QList<AgentProvider> inOrder(int AgentDescriptor::*place);
    // The catalog's descriptor of `provider`, or null for an agent it does not know.
    static const AgentDescriptor* find(const AgentProvider& provider);
    // The catalog's descriptor of `provider`; an unknown provider gets one that names it, offers
    // no connection and carries the capability text of an agent that can only be imported.
    static AgentDescriptor descriptor(const AgentProvider& provider);
    // The descriptor of the agent whose official hook `provider` is; every hook provider has one.
    static const AgentDescriptor& hooked(AgentHookProvider provider);
};

} // namespace ferrolune
