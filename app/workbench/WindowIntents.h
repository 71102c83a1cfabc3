#pragma once

#include "app/design/LuneSettingsPage.h"
#include "app/store/LuneFeature.h"
#include "app/store/WorkbenchPage.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the window around the pages asks of the store: navigation, notices and the settings sheet.
class WindowIntents
{
public:
    // Reads again what changes with time alone (reminders falling due) and publishes it.
    virtual void refresh() = 0;
    virtual void showPage(WorkbenchPage page) = 0;
    // Clears the feature route, then shows the connections page.
    virtual void showConnections() = 0;
    virtual void openRecord(const QString& recordID) = 0;
    virtual void setUtilityPage(std::optional<WorkbenchUtilityPage> page) = 0;
    virtual void setFeatureRoute(std::optional<LuneFeature> feature) = 0;
    virtual void setShowSettings(bool show) = 0;
    virtual void setSettingsDestination(LuneSettingsPage destination) = 0;
    virtual void settingsSheetShown() = 0;
    // The sheet closed, by the user or by a program: a parked relaunch runs, else a quit request.
    virtual void settingsSheetDismissed() = 0;

protected:
    ~WindowIntents() = default;
};

} // namespace ferrolune
