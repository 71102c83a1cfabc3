/*
 * Compares two sets of page states in two passes, one over each side's pages, since either may
 * hold pages the other lacks.
 */
#include "app/workbench/WorkbenchPageStates.h"

namespace ferrolune {

bool operator==(const WorkbenchPageStates& left, const WorkbenchPageStates& right)
{
    for (const auto& [page, value] : left.m_states) {
        const auto other = right.m_states.find(page);
        // Copies that share a state hold the same pointer, which spares the comparison by value.
        if (other == right.m_states.end() ? !value->isDefault()
                                          : other->second != value && !value->equals(*other->second))
            return false;
    }
    for (const auto& [page, value] : right.m_states) {
        if (!left.m_states.contains(page) && !value->isDefault())
            return false;
    }
    return true;
}

} // namespace ferrolune
