#pragma once

#include "core/model/Cancelled.h"

namespace ferrolune {

template <typename KeyOf>
void CodexRolloutDiscovery::walk(double deadline, int& entriesLeft, const std::stop_token& stop,
                                 KeyOf&& keyOf)
{
    checkCurrentRoot();
    while (entriesLeft > 0) {
        if (monotonicSeconds() >= deadline)
            return;
        if (stop.stop_requested())
            throw Cancelled();
        if (m_stack.empty() && !openNextRoot()) {
            if (m_rootIndex >= 2)
                return;
            continue;
        }
        RolloutCandidate found;
        bool isCandidate = false;
        const Step step = next(found, isCandidate);
        if (step == Step::finished)
            return;
        if (step == Step::skipped)
            continue;
        --entriesLeft;
        if (isCandidate) {
            found.key = keyOf(found.path);
            m_candidates.push_back(std::move(found));
        }
    }
}

} // namespace ferrolune
