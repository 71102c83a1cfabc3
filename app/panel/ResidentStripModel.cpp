#include "app/panel/ResidentStripModel.h"

#include <QVariantMap>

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

QVariantList ResidentStripModel::marks() const
{
    QVariantList result;
    for (const ResidentStrip::Mark& mark : m_strip.marks)
        result.append(QVariantMap{{u"provider"_s, mark.provider},
                                  {u"name"_s, mark.name},
                                  {u"toolTip"_s, mark.toolTip},
                                  {u"count"_s, mark.count}});
    return result;
}

} // namespace ferrolune
