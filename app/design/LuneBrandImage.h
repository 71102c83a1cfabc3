#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The brand mark: the brand picture's central square with rounded corners, drawn at the
// item's own size; `available` is false without a picture.
// Not final: QML derives from types it creates.
class LuneBrandImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available CONSTANT)

public:
    explicit LuneBrandImage(QQuickItem* parent = nullptr);
    ~LuneBrandImage() override;
    Q_DISABLE_COPY_MOVE(LuneBrandImage)

    bool available() const;
    void paint(QPainter* painter) override;
};

} // namespace ferrolune
