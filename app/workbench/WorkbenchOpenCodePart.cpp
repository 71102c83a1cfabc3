/*
 * Copies the OpenCode controller's values into the page state and passes connecting and
 * disconnecting on to it within a Publishing scope.
 */
#include "app/workbench/WorkbenchOpenCodePart.h"

#include "app/store/FerroluneStore.h"

namespace ferrolune {

void WorkbenchOpenCodePart::build(WorkbenchState& state) const
{
    // The services must hold a controller, as it is used without a check.
    const OpenCodeServerControllerInterface& openCode = *store().services().openCodeServerController;
    state.page<OpenCodeIntents>() = {
        .enabled = openCode.enabled(),
        .version = openCode.version(),
        .versionVerified = openCode.versionVerified(),
        .error = openCode.error(),
    };
}

void WorkbenchOpenCodePart::connectOpenCode(const QString& address, OpenCodeServerProtocol protocol,
                                            const QString& password)
{
    // Declared before the call so that the scope stays open until the controller has returned.
    const Publishing publishing(turn());
    store().services().openCodeServerController->connectTo(address, protocol, password);
}

void WorkbenchOpenCodePart::disconnectOpenCode()
{
    const Publishing publishing(turn());
    store().services().openCodeServerController->disconnect();
}

} // namespace ferrolune
