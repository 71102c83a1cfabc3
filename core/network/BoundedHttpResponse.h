#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

namespace ferrolune {

// One HTTP answer as it arrived: no redirect followed, no decoding of the body.
struct BoundedHttpResponse
{
    // The address the answer came from; nothing when the network layer reports none.
    std::optional<QUrl> url;
    int statusCode = 0;
    // Names and values as received; repeated headers arrive joined by the network layer
    // ("Set-Cookie" values by a line feed, others by ", ").
    QList<std::pair<QString, QString>> headers;
    QByteArray body;
};

} // namespace ferrolune
