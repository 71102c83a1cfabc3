#pragma once

#include "core/model/TaskCancellation.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <qcoro/qcorotask.h>

namespace ferrolune {

// One vendor request, fully built by the reader.
struct AccountUsageRequest
{
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
};

// The seam through which a quota read sends its one request.
class AccountUsageTransport
{
public:
    virtual ~AccountUsageTransport() = default;

    // The whole response body. Throws AccountUsageReadError, or Cancelled when `cancellation`
    // fired.
    virtual QCoro::Task<QByteArray> read(AccountUsageRequest request,
                                         QPointer<TaskCancellation> cancellation) = 0;
};

} // namespace ferrolune
