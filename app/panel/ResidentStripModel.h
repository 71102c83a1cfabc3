#pragma once

#include "app/panel/ResidentStrip.h"
#include "app/panel/ResidentStripMark.h"

#include <QObject>
#include <QtQmlIntegration>

namespace ferrolune {

// The resident strip's content for QML; every text comes from ResidentStrip.
class ResidentStripModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by CompactPanelModel")
    // "marks", "groups", "provider" or "brand".
    Q_PROPERTY(QString layout READ layout NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::ResidentStripMark> marks READ marks NOTIFY changed)
    Q_PROPERTY(QString overflowText READ overflowText NOTIFY changed)
    Q_PROPERTY(QString providerID READ providerID NOTIFY changed)
    Q_PROPERTY(QString providerName READ providerName NOTIFY changed)
    Q_PROPERTY(bool indicatorActive READ indicatorActive NOTIFY changed)
    Q_PROPERTY(bool needsAttention READ needsAttention NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY changed)
    Q_PROPERTY(QString accessibility READ accessibility NOTIFY changed)
    Q_PROPERTY(double stripHeight READ stripHeight NOTIFY changed)

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(ResidentStripModel)

    void update(ResidentStrip strip);
    const ResidentStrip& strip() const { return m_strip; }

    QString layout() const;
    QList<ResidentStripMark> marks() const;
    QString overflowText() const { return m_strip.overflowText; }
    QString providerID() const { return m_strip.providerID; }
    QString providerName() const { return m_strip.providerName; }
    bool indicatorActive() const { return m_strip.indicatorActive; }
    bool needsAttention() const { return m_strip.needsAttention; }
    QString statusText() const { return m_strip.statusText; }
    QString toolTip() const { return m_strip.toolTip; }
    QString accessibility() const { return m_strip.accessibility; }
    double stripHeight() const { return m_strip.height; }

Q_SIGNALS:
    void changed();

private:
    ResidentStrip m_strip;
};

} // namespace ferrolune
