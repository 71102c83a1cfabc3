#pragma once

#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// One page button of the panel's dock; `page` is the page's raw text.
struct PanelDockButton
{
    Q_GADGET
    QML_VALUE_TYPE(panelDockButton)
    Q_PROPERTY(QString page MEMBER page)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    QString page;
    QString title;
    QString symbol;
    QString accessibleName;
    bool selected = false;
    friend bool operator==(const PanelDockButton&, const PanelDockButton&) = default;
};

} // namespace ferrolune
