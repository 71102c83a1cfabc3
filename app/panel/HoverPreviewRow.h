#pragma once

#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// One provider of the preview card: its count and the title of its first task.
struct HoverPreviewRow
{
    Q_GADGET
    QML_VALUE_TYPE(hoverPreviewRow)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString countText MEMBER countText)
    Q_PROPERTY(QString title MEMBER title)

public:
    QString provider;
    QString name;
    QString countText;
    QString title;
    friend bool operator==(const HoverPreviewRow&, const HoverPreviewRow&) = default;
};

} // namespace ferrolune
