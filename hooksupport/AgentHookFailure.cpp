#include "hooksupport/AgentHookFailure.h"

namespace ferrolune {

const char* AgentHookFailure::what() const noexcept
{
    // Every raw value is a literal, so the view is NUL-terminated.
    return rawValue(m_reason).data();
}

} // namespace ferrolune
