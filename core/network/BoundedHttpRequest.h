#pragma once

#include "core/model/TaskCancellation.h"
#include "core/network/BoundedHttpResponse.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace ferrolune {

// One HTTP exchange with a local service that nothing on the way may change: no redirect
// followed, no proxy, no cookies, no cache, no answered authentication challenge, an
// uncompressed body read up to a hard cap, whatever the status. A connection of its own
// serves every call.
class BoundedHttpRequest final
{
public:
    BoundedHttpRequest() = delete;

    struct Limits
    {
        // A longer body fails with responseTooLarge; exactly this many bytes are accepted.
        qint64 maximumBytes = 0;
        // Longest wait for any progress.
        std::chrono::milliseconds transferTimeout{8000};
        // Longest time for the whole exchange, however steadily the body trickles in.
        std::chrono::milliseconds totalTimeout{10000};
    };

    // Looks at the answer's head (its body still empty) before any byte of the body is read;
    // throws to refuse it, and that exception leaves run() in place of a response.
    using HeadCheck = std::function<void(const BoundedHttpResponse& head)>;

    // The request with the policies above set on it ("Accept-Encoding: identity" included).
    static QNetworkRequest prepared(QNetworkRequest request);

    // Throws BoundedHttpError: responseTooLarge when the declared length or the bytes read
    // pass the cap (nothing of the body is returned), transportFailed for every failure of
    // the network, cancelled when `cancellation` fired. An HTTP error status is an answer.
    static QCoro::Task<BoundedHttpResponse> run(QNetworkRequest request, QByteArray method, QByteArray body,
                                                Limits limits, QPointer<TaskCancellation> cancellation = {},
                                                HeadCheck headCheck = {});
};

} // namespace ferrolune
