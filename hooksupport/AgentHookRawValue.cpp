/*
 * Keeps the throw out of the header, whose templates only call it.
 */
#include "hooksupport/AgentHookRawValue.h"

#include "hooksupport/AgentHookFailure.h"

namespace ferrolune {

void throwUndecodableRawValue()
{
    throw AgentHookFailure(AgentHookFailure::Case::invalidState);
}

} // namespace ferrolune
