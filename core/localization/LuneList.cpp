#include "core/localization/LuneList.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString LuneList::join(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    // One template per pair: a separator of its own would be a fragment whose blank the two
    // languages do not share.
    QString joined = names.constFirst();
    for (qsizetype index = 1; index < names.size(); ++index)
        joined = LuneL(u"{0}、{1}"_s, joined, names.at(index));
    return joined;
}

} // namespace ferrolune
