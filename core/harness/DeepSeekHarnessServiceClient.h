#pragma once

#include "core/harness/DeepSeekHarnessBalance.h"
#include "core/harness/DeepSeekHarnessSessionState.h"

#include <QList>
#include <qcoro/qcorotask.h>

namespace ferrolune {

// What the connection controller asks of a dsh connection. Failures are
// DeepSeekHarnessServiceError or Cancelled.
class DeepSeekHarnessServiceClient
{
public:
    virtual ~DeepSeekHarnessServiceClient() = default;

    virtual QCoro::Task<void> connect() = 0;
    virtual QCoro::Task<QList<DeepSeekHarnessSessionState>> snapshot() = 0;
    virtual QCoro::Task<DeepSeekHarnessBalance> balance() = 0;
    virtual QCoro::Task<void> close() = 0;
};

} // namespace ferrolune
