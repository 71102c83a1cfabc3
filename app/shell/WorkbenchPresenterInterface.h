#pragma once

namespace ferrolune {

class FerroluneStore;

// The workbench window: created on its first presentation, kept for the process's lifetime.
class WorkbenchPresenterInterface
{
public:
    virtual ~WorkbenchPresenterInterface() = default;

    // Creates the window over `store` when needed and brings it to the front; after Hide, the
    // windows it put away come back stacked as they were, the workbench among them.
    virtual void present(FerroluneStore& store) = 0;
    // Puts the workbench over the other windows and gives it the keyboard, for a request that
    // only it answers (the settings); nothing while it is not shown.
    virtual void bringToFront() {}
    // Takes the stored appearance; nothing while the window does not exist.
    virtual void applyAppearance() = 0;
    // Whether the in-place message about a missing tray host shows.
    virtual void setTrayHostMissing(bool missing) = 0;
    // Destroys whatever reads the store (window, pages, pop-outs' engine); called before the store goes.
    virtual void releaseStore() {}

protected:
    WorkbenchPresenterInterface() = default;
    WorkbenchPresenterInterface(const WorkbenchPresenterInterface&) = default;
    WorkbenchPresenterInterface& operator=(const WorkbenchPresenterInterface&) = default;
};

} // namespace ferrolune
