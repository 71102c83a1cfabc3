#pragma once

#include "core/model/TaskCancellation.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <qcoro/qcorotask.h>

namespace ferrolune {

// Where the OpenCode client's requests go: the body of a successful reply, or a throw
// (OpenCodeServerError, Cancelled), which the client passes on unchanged.
class OpenCodeServerTransport
{
public:
    virtual ~OpenCodeServerTransport() = default;

    virtual QCoro::Task<QByteArray> read(QNetworkRequest request,
                                         QPointer<TaskCancellation> cancellation) = 0;

protected:
    OpenCodeServerTransport() = default;
    OpenCodeServerTransport(const OpenCodeServerTransport&) = default;
    OpenCodeServerTransport& operator=(const OpenCodeServerTransport&) = default;
};

} // namespace ferrolune
