#pragma once

#include <QByteArray>
#include <QNetworkRequest>

namespace ferrolune {

// One request to the dsh web service: address, headers and time-out in `request`.
struct DeepSeekHarnessServiceRequest
{
    QNetworkRequest request;
    QByteArray method;
    QByteArray body;
};

} // namespace ferrolune
