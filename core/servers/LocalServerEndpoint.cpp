#include "core/servers/LocalServerEndpoint.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString LocalServerEndpoint::id() const
{
    return identity + u':' + address + u':' + QString::number(port);
}

QUrl LocalServerEndpoint::localURL() const
{
    const bool ipv6 = address == u"::1" || address == u"[::1]" || address == u"::" || address == u"[::]";
    return QUrl(u"http://"_s + (ipv6 ? u"[::1]"_s : u"127.0.0.1"_s) + u':' + QString::number(port));
}

} // namespace ferrolune
