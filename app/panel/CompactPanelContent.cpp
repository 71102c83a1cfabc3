/*
 * Answers, from one value, which tasks and providers the panel shows, which of them is selected or
 * focused, and how tall the window should be. Most answers pass through activeTasks, so switching
 * sessions off empties the provider cards, the primary task and the focused task together.
 * Selections are stored as an id or a provider and looked up in the current lists on each read, so
 * one that no longer matches yields nothing instead of old data. The heights build on those same
 * answers. Only selectEntry and dismissOneLevel change the value.
 */
#include "app/panel/CompactPanelContent.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace ferrolune {

namespace {

std::optional<LiveTaskDetail> firstWithID(const QList<LiveTaskDetail>& tasks,
                                          const std::optional<QString>& id)
{
    if (!id)
        return std::nullopt;
    // The first match wins. The task is returned as a copy because callers may pass a temporary
    // list, into which a reference would dangle.
    const auto found =
        std::find_if(tasks.cbegin(), tasks.cend(), [&](const auto& task) { return task.id == *id; });
    return found == tasks.cend() ? std::nullopt : std::optional(*found);
}

// Above and below the opened panel's scrolling content area.
constexpr double pagesMargins = 16;

} // namespace

CompactTaskSnapshot CompactPanelContent::snapshot(const PanelStoreState& state)
{
    // With an empty overview the set stays empty and every task is dropped.
    QSet<AgentProvider> listed;
    for (const AgentPanelOverview& row : state.overview)
        listed.insert(row.provider);
    QList<LiveTaskDetail> filtered;
    std::copy_if(state.liveTasks.cbegin(), state.liveTasks.cend(), std::back_inserter(filtered),
                 [&](const LiveTaskDetail& task) { return listed.contains(task.provider); });
    return CompactTaskSnapshot(filtered);
}

QList<LiveTaskDetail> CompactPanelContent::activeTasks() const
{
    // While the store shows its examples, the tasks are the examples' (the panel demonstrates itself).
    return sessionsEnabled ? tasks.active : QList<LiveTaskDetail>{};
}

QList<AgentPanelOverview> CompactPanelContent::visibleProviders() const
{
    // The active tasks only decide which rows stay; the order is that of providers.
    QSet<AgentProvider> active;
    for (const LiveTaskDetail& task : activeTasks())
        active.insert(task.provider);
    QList<AgentPanelOverview> visible;
    std::copy_if(providers.cbegin(), providers.cend(), std::back_inserter(visible),
                 [&](const AgentPanelOverview& row) { return active.contains(row.provider); });
    return visible;
}

std::optional<AgentPanelOverview> CompactPanelContent::selectedOverview() const
{
    if (!selectedProvider)
        return std::nullopt;
    // Searching the visible rows rather than all providers means a selection stops counting once
    // its provider has no active task.
    const QList<AgentPanelOverview> visible = visibleProviders();
    const auto found = std::find_if(visible.cbegin(), visible.cend(),
                                    [&](const auto& row) { return row.provider == *selectedProvider; });
    return found == visible.cend() ? std::nullopt : std::optional(*found);
}

bool CompactPanelContent::showsConcurrentDetails() const
{
    // A selected provider takes precedence over the list of concurrent tasks.
    return !selectedOverview() && (page == WorkbenchPage::sessions || page == WorkbenchPage::board) &&
           activeTasks().size() > 1;
}

std::optional<LiveTaskDetail> CompactPanelContent::primaryTask() const
{
    const QList<LiveTaskDetail> active = activeTasks();
    if (active.isEmpty())
        return std::nullopt;
    // The hovered task counts outside Resident only; an id that is no longer active falls through
    // to the first task.
    if (phase != LuneCompactPhase::Resident) {
        if (auto hovered = firstWithID(active, hoverTaskID))
            return hovered;
    }
    return active.first();
}

std::optional<AgentProvider> CompactPanelContent::residentProvider() const
{
    if (const auto overview = selectedOverview())
        return overview->provider;
    if (const auto task = primaryTask())
        return task->provider;
    const QList<AgentPanelOverview> visible = visibleProviders();
    return visible.isEmpty() ? std::nullopt : std::optional(visible.first().provider);
}

std::optional<LiveTaskDetail> CompactPanelContent::focusedTask() const
{
    // While several tasks are listed side by side, a stored focus is ignored but not cleared.
    if (!sessionsEnabled || showsConcurrentDetails())
        return std::nullopt;
    return firstWithID(activeTasks(), focusedSessionID);
}

double CompactPanelContent::gridHeight(qsizetype providerCount)
{
    if (providerCount == 0)
        return 0;
    // Rounds up to whole lines of three: 4 providers give (4 + 2) / 3 = 2 lines and 2 * 74 + 8 =
    // 156. Seven would need 3 lines but are held at 2, so the height stays 156.
    const qsizetype lines = (providerCount + 2) / 3;
    return static_cast<double>(std::min<qsizetype>(lines, 2)) * 74 + 8;
}

double CompactPanelContent::contentHeight() const
{
    if (const auto overview = selectedOverview())
        return overview->provider == AgentProvider::deepSeekHarness && store.deepSeekHarnessConnected ? 225
                                                                                                      : 150;
    const auto active = static_cast<double>(activeTasks().size());
    // Two tasks give 344; three would give 508 and are capped at 480.
    if (showsConcurrentDetails())
        return std::min(active * 164 + 16, 480.0);
    if (focusedTask())
        return store.sourceOpenError ? 158 : 136;
    switch (page) {
    case WorkbenchPage::usage:
        return visibleProviders().isEmpty() ? 184 : 250;
    case WorkbenchPage::continuity:
        // One record gives 118 and is raised to 150, two give 206, and from three on it stays at
        // 294.
        return std::max(std::min(store.dueRecordCount + store.idleProjectCount, 3) * 88.0 + 30, 150.0);
    case WorkbenchPage::sessions:
    case WorkbenchPage::board:
        return std::max((sessionsEnabled ? active : 0) * 100 + 32, 130.0);
    }
    return 130;
}

double CompactPanelContent::desiredHeight() const
{
    const double grid = gridHeight(visibleProviders().size());
    switch (phase) {
    case LuneCompactPhase::Expanded: {
        const double recovery = store.codexRuntimeNeedsAttention ? 56 : 0;
        // Before measurement the recovery row is added to the estimate. A measured height already
        // includes it, so there it only raises the cap: 480 + 16 = 496, or 552 with the row.
        if (!measuredPagesHeight)
            return topInset + contentHeight() + grid + 110 + recovery;
        // Beyond its tallest the content area scrolls: the view's margins and the recovery row stay.
        const double pages = std::min(*measuredPagesHeight, maximumContentHeight + pagesMargins + recovery);
        return topInset + headerHeight + grid + pages + dockAllowance;
    }
    case LuneCompactPhase::Preview: {
        if (measuredCardHeight)
            return topInset + headerHeight + grid + *measuredCardHeight;
        // One group gives 114, which the floor below raises to 142; two give 174, and three or
        // more 234.
        const double groups = static_cast<double>(std::min<qsizetype>(tasks.providers.size(), 3));
        const double content = activeTasks().isEmpty() ? 54 : groups * 60 + 54;
        return topInset + grid + std::max(content, 142.0);
    }
    case LuneCompactPhase::Resident:
        break;
    }
    return std::max(topInset + 6, 36.0);
}

void CompactPanelContent::selectEntry()
{
    // A visible selected provider already decides what is shown, so page and focus stay as they
    // are.
    if (selectedOverview())
        return;
    if (sessionsEnabled && (primaryTask() || store.codexIsConnected))
        page = WorkbenchPage::sessions;
    else if (usageEnabled)
        page = WorkbenchPage::usage;
    else
        page = WorkbenchPage::continuity;
    focusedSessionID.reset();
    // A single task is focused at once; several leave the focus empty so that they appear as a
    // list. The activeTasks check keeps a task from being focused while sessions are off, since
    // tasks.active can still hold it.
    if (!activeTasks().isEmpty() && tasks.active.size() == 1)
        focusedSessionID = tasks.active.first().id;
}

bool CompactPanelContent::dismissOneLevel()
{
    // One level per call, provider before task. With both set, the first call clears the provider,
    // the second the task, and the third returns true if the panel is expanded.
    if (selectedProvider) {
        selectedProvider.reset();
        return false;
    }
    if (focusedSessionID) {
        focusedSessionID.reset();
        return false;
    }
    return phase == LuneCompactPhase::Expanded;
}

} // namespace ferrolune
