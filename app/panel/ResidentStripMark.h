#pragma once

#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// One provider's mark on the resident strip, with its running count.
struct ResidentStripMark
{
    Q_GADGET
    QML_VALUE_TYPE(residentStripMark)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString toolTip MEMBER toolTip)
    Q_PROPERTY(int count MEMBER count)

public:
    QString provider;
    QString name;
    QString toolTip;
    int count = 0;
    friend bool operator==(const ResidentStripMark&, const ResidentStripMark&) = default;
};

} // namespace ferrolune
