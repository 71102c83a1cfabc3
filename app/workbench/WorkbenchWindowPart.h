/*
 * Serves the window's intents and builds the window's share of the state.
 */
#pragma once

#include "app/workbench/WindowIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The window around the pages: navigation, notices, footer and the settings sheet.
class WorkbenchWindowPart final : public WorkbenchPart, public WindowIntents
{
public:
    // Connects the navigation signals to an immediate publish. The connections end with the
    // inputs' context object, and the turn they refer to must live as long.
    explicit WorkbenchWindowPart(const Inputs& inputs);

    // When the reminder inbox reports a storage error, the due record ids stay empty and the error
    // text is set instead.
    void build(WorkbenchState& state) const override;

    // Marks the state stale although no input is known to have changed, which forces a rebuild.
    void refresh() override;
    void showPage(WorkbenchPage page) override;
    void showConnections() override { showConnectionsPage(); }
    void openRecord(const QString& recordID) override { openRecordWithID(recordID); }
    void setUtilityPage(std::optional<WorkbenchUtilityPage> page) override;
    void setFeatureRoute(std::optional<LuneFeature> feature) override { routeToFeature(feature); }
    void setShowSettings(bool show) override { showSettingsSheet(show); }
    void setSettingsDestination(LuneSettingsPage destination) override { goToSettings(destination); }
    void settingsSheetShown() override;
    void settingsSheetDismissed() override;
};

} // namespace ferrolune
