/*
 * Keeps the running tasks, groups them by agent and deals them out in rounds, so that an agent
 * with many tasks does not fill the head of the list.
 */
#include "core/panel/CompactTaskSnapshot.h"

#include <algorithm>

namespace ferrolune {

CompactTaskSnapshot::CompactTaskSnapshot(const QList<LiveTaskDetail>& tasks)
{
    for (const LiveTaskDetail& task : tasks) {
        if (task.phase != SessionPhase::running)
            continue;
        all.append(task);
        // Groups arise in order of first appearance, and tasks within a group keep the order they
        // were given in.
        const auto group =
            std::find_if(providers.begin(), providers.end(), [&](const CompactProviderTasks& tasksOf) {
                return tasksOf.provider == task.provider;
            });
        if (group == providers.end())
            providers.append({task.provider, {task}});
        else
            group->tasks.append(task);
    }
    // Has to precede the dealing below, which visits the groups in this order in each round.
    std::stable_sort(providers.begin(), providers.end(), [](const auto& left, const auto& right) {
        return left.provider.rawValue() < right.provider.rawValue();
    });
    qsizetype longest = 0;
    for (const CompactProviderTasks& group : providers)
        longest = std::max(longest, group.tasks.size());
    // One round per position in the longest group; shorter groups drop out. Groups A1 A2 A3 and B1
    // come out as A1 B1 A2 A3.
    for (qsizetype index = 0; index < longest; ++index) {
        for (const CompactProviderTasks& group : providers) {
            if (index < group.tasks.size())
                inspected.append(group.tasks.at(index));
        }
    }
    active = inspected;
}

} // namespace ferrolune
