#include "app/panel/ResidentStripModel.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

void ResidentStripModel::update(ResidentStrip strip)
{
    m_strip = std::move(strip);
    Q_EMIT changed();
}

QString ResidentStripModel::layout() const
{
    switch (m_strip.layout) {
    case ResidentStrip::Layout::marks:
        return u"marks"_s;
    case ResidentStrip::Layout::groups:
        return u"groups"_s;
    case ResidentStrip::Layout::provider:
        return u"provider"_s;
    case ResidentStrip::Layout::brand:
        break;
    }
    return u"brand"_s;
}

QList<ResidentStripMark> ResidentStripModel::marks() const
{
    QList<ResidentStripMark> result;
    for (const ResidentStrip::Mark& mark : m_strip.marks)
        result.append({mark.provider, mark.name, mark.toolTip, mark.count});
    return result;
}

} // namespace ferrolune
