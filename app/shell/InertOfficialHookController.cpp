#include "app/shell/InertOfficialHookController.h"

namespace ferrolune {

QCoro::Task<void> InertOfficialHookController::disconnect(AgentHookProvider)
{
    co_return;
}

} // namespace ferrolune
