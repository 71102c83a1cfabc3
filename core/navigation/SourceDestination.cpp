#include "core/navigation/SourceDestination.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

std::optional<QUrl> SourceDestination::controlledURL() const
{
    if (kind != Kind::codexThread)
        return std::nullopt;
    QUrl url;
    url.setScheme(u"codex"_s);
    url.setHost(u"threads"_s);
    url.setPath(u"/"_s + thread.toString(QUuid::WithoutBraces).toLower());
    return url;
}

} // namespace ferrolune
