#pragma once

#include "app/workbench/HarnessIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The dsh connection form's part: the service's state and its intents.
class WorkbenchHarnessPart final : public WorkbenchPart, public HarnessIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    void build(WorkbenchState& state) const override;

    bool connectHarness(const QString& launchURL) override;
    void readHarnessBalance() override;
    void restoreHarnessConnection() override;
    void rememberHarnessConnection() override;
    void forgetHarnessConnection() override;
};

} // namespace ferrolune
