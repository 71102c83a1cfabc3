#pragma once

#include "core/model/AgentSession.h"
#include "core/navigation/SourceOpenAction.h"

#include <QCoroTask>

namespace ferrolune {

// Opens a session where it came from; one service per provider (StoreServices makes them).
class SourceOpeningServiceInterface
{
public:
    virtual ~SourceOpeningServiceInterface() = default;

    [[nodiscard]] virtual SourceOpenAction action(const AgentSession& session) const = 0;
    // Throws SourceOpenError.
    virtual QCoro::Task<void> open(SourceOpenAction action) = 0;

protected:
    SourceOpeningServiceInterface() = default;
    SourceOpeningServiceInterface(const SourceOpeningServiceInterface&) = default;
    SourceOpeningServiceInterface& operator=(const SourceOpeningServiceInterface&) = default;
};

} // namespace ferrolune
