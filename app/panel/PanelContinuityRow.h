#pragma once

#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// One row of the panel's continuity page: a record, or an idle project when not `isRecord`.
struct PanelContinuityRow
{
    Q_GADGET
    QML_VALUE_TYPE(panelContinuityRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(bool isRecord MEMBER isRecord)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString trailing MEMBER trailing)

public:
    QString id;
    bool isRecord = false;
    QString title;
    QString detail;
    QString trailing;
    friend bool operator==(const PanelContinuityRow&, const PanelContinuityRow&) = default;
};

} // namespace ferrolune
