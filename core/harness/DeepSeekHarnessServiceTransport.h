#pragma once

#include "core/harness/DeepSeekHarnessServiceRequest.h"
#include "core/harness/DeepSeekHarnessServiceResponse.h"
#include "core/harness/DeepSeekHarnessServiceSocket.h"
#include "core/model/TaskCancellation.h"

#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>

namespace ferrolune {

// The service's seam to the network, so that it can run over a scripted transport.
class DeepSeekHarnessServiceTransport
{
public:
    virtual ~DeepSeekHarnessServiceTransport() = default;

    // One HTTP exchange: no redirect followed, no cookie handling, and responseTooLarge rather
    // than a body longer than `maximumBytes`. `cancellation` aborts it.
    virtual QCoro::Task<DeepSeekHarnessServiceResponse> request(DeepSeekHarnessServiceRequest request,
                                                                qint64 maximumBytes,
                                                                QPointer<TaskCancellation> cancellation) = 0;
    // A WebSocket opened with the request's headers, returned once it answered a first check.
    virtual QCoro::Task<std::shared_ptr<DeepSeekHarnessServiceSocket>>
    openSocket(DeepSeekHarnessServiceRequest request, QPointer<TaskCancellation> cancellation) = 0;
};

} // namespace ferrolune
