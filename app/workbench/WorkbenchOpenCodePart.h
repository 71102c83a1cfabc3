#pragma once

#include "app/workbench/OpenCodeIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The OpenCode connection form's part: the server's state and its intents.
class WorkbenchOpenCodePart final : public WorkbenchPart, public OpenCodeIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    void build(WorkbenchState& state) const override;

    void connectOpenCode(const QString& address, OpenCodeServerProtocol protocol,
                         const QString& password) override;
    void disconnectOpenCode() override;
};

} // namespace ferrolune
