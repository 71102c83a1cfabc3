#pragma once

#include "app/panel/LuneCompactPhase.h"
#include "app/panel/PanelStoreState.h"
#include "app/store/WorkbenchPage.h"
#include "core/panel/CompactTaskSnapshot.h"

#include <optional>

namespace ferrolune {

// One evaluation of the panel's content: its view state and the snapshot at the observation
// instant, with the selections and heights derived from them afresh on every read.
struct CompactPanelContent
{
    PanelStoreState store;
    CompactTaskSnapshot tasks;
    QList<AgentPanelOverview> providers;
    bool sessionsEnabled = true;
    bool usageEnabled = true;
    LuneCompactPhase phase = LuneCompactPhase::Resident;
    double topInset = 0;
    WorkbenchPage page = WorkbenchPage::usage;
    std::optional<QString> focusedSessionID;
    std::optional<QString> hoverTaskID;
    std::optional<AgentProvider> selectedProvider;
    // The natural heights the views measured, none until they did: the opened panel's pages
    // (recovery row, margins and content area) and the preview's card.
    std::optional<double> measuredPagesHeight;
    std::optional<double> measuredCardHeight;

    static constexpr double headerHeight = 36;
    // The dock and its gap below the notch body.
    static constexpr double dockAllowance = 56;
    // The tallest content area before it scrolls.
    static constexpr double maximumContentHeight = 480;

    // The snapshot of `state`'s decided tasks: only tasks of agents with an overview row.
    static CompactTaskSnapshot snapshot(const PanelStoreState& state);

    QList<LiveTaskDetail> activeTasks() const;
    QList<AgentPanelOverview> visibleProviders() const;
    std::optional<AgentPanelOverview> selectedOverview() const;
    bool showsConcurrentDetails() const;
    std::optional<LiveTaskDetail> primaryTask() const;
    std::optional<AgentProvider> residentProvider() const;
    std::optional<LiveTaskDetail> focusedTask() const;

    // The provider grid: at most two lines of three cards, or nothing.
    static double gridHeight(qsizetype providerCount);
    // The estimate of the content area before the views measured it.
    double contentHeight() const;
    // What the window should be: the measured natural height of the phase, else the estimate.
    double desiredHeight() const;

    // The page and focused task chosen when the panel opens.
    void selectEntry();
    // Undoes one selection level; true when nothing was left to undo and the panel should close.
    bool dismissOneLevel();

    friend bool operator==(const CompactPanelContent&, const CompactPanelContent&) = default;
};

} // namespace ferrolune
