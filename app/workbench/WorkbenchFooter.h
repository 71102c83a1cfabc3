#pragma once

#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// The window's footer: where the sessions come from, the Codex status and the reminder item
// (`reminder` "error", "due" or empty without one).
struct WorkbenchFooter
{
    Q_GADGET
    QML_VALUE_TYPE(workbenchFooter)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString codexStatus MEMBER codexStatus)
    Q_PROPERTY(QString reminder MEMBER reminder)
    Q_PROPERTY(QString reminderText MEMBER reminderText)
    Q_PROPERTY(QString reminderTooltip MEMBER reminderTooltip)
    Q_PROPERTY(QString reminderIcon MEMBER reminderIcon)

public:
    QString icon;
    QString source;
    QString detail;
    QString codexStatus;
    QString reminder;
    QString reminderText;
    QString reminderTooltip;
    QString reminderIcon;
    friend bool operator==(const WorkbenchFooter&, const WorkbenchFooter&) = default;
};

// One page tab of the window's header; `page` is the page's raw name.
struct WorkbenchSegment
{
    Q_GADGET
    QML_VALUE_TYPE(workbenchSegment)
    Q_PROPERTY(QString page MEMBER page)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString icon MEMBER icon)

public:
    QString page;
    QString title;
    QString icon;
    friend bool operator==(const WorkbenchSegment&, const WorkbenchSegment&) = default;
};

} // namespace ferrolune
