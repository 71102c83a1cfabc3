#pragma once

#include "core/model/AgentDescriptor.h"

namespace ferrolune {

// The 22 agents the system knows and offers, in the order the connections page lists them.
class AgentCatalog
{
public:
    AgentCatalog() = delete;

    static const QList<AgentDescriptor>& all();
};

} // namespace ferrolune
