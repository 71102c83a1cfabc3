#include "core/harness/DeepSeekHarnessURLSessionTransport.h"

#include "core/harness/DeepSeekHarnessServiceError.h"
#include "core/harness/DeepSeekHarnessURLSessionSocket.h"
#include "core/model/Cancelled.h"
#include "core/network/BoundedHttpError.h"
#include "core/network/BoundedHttpRequest.h"

namespace ferrolune {

QCoro::Task<DeepSeekHarnessServiceResponse>
DeepSeekHarnessURLSessionTransport::request(DeepSeekHarnessServiceRequest request, qint64 maximumBytes,
                                            QPointer<TaskCancellation> cancellation)
{
    const BoundedHttpRequest::Limits limits{maximumBytes, m_timeouts.idle, m_timeouts.request};
    BoundedHttpResponse response;
    try {
        response = co_await BoundedHttpRequest::run(request.request, std::move(request.method),
                                                    std::move(request.body), limits, cancellation);
    } catch (const BoundedHttpError& error) {
        if (error.reason() == BoundedHttpError::Case::responseTooLarge)
            throw DeepSeekHarnessServiceError(DeepSeekHarnessServiceError::Case::responseTooLarge);
        if (error.reason() == BoundedHttpError::Case::cancelled)
            throw Cancelled();
        throw;
    }
    DeepSeekHarnessServiceResponse result;
    static_cast<BoundedHttpResponse&>(result) = std::move(response);
    co_return result;
}

QCoro::Task<std::shared_ptr<DeepSeekHarnessServiceSocket>>
DeepSeekHarnessURLSessionTransport::openSocket(DeepSeekHarnessServiceRequest request,
                                               QPointer<TaskCancellation> cancellation)
{
    co_return co_await DeepSeekHarnessURLSessionSocket::open(
        request.request, {m_timeouts.idle, m_timeouts.socket}, cancellation);
}

} // namespace ferrolune
