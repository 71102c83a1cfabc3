#pragma once

namespace ferrolune {

// What serves pages' intents to a workbench store: its class derives from the `<Page>Intents`
// interfaces it serves.
class WorkbenchPageIntents
{
public:
    WorkbenchPageIntents() = default;
    virtual ~WorkbenchPageIntents() = default;
    WorkbenchPageIntents(const WorkbenchPageIntents&) = delete;
    WorkbenchPageIntents& operator=(const WorkbenchPageIntents&) = delete;
};

} // namespace ferrolune
