/*
 * Paints one catalog symbol as a square image centred in the item. The setters store a value,
 * signal it and schedule a repaint; paint then rasterizes the symbol afresh at the window's pixel
 * density.
 */
#include "app/design/LuneSymbol.h"

#include "app/design/SymbolCatalog.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

namespace ferrolune {

LuneSymbol::LuneSymbol(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

LuneSymbol::~LuneSymbol() = default;

void LuneSymbol::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    update();
}

void LuneSymbol::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

bool LuneSymbol::valid() const
{
    return SymbolCatalog::contains(m_name);
}

void LuneSymbol::paint(QPainter* painter)
{
    // An item of 30 by 20 gives a side of 20; at scale 1.5 the image has 30 pixels and is drawn at
    // x 5, y 0.
    const double side = std::min(width(), height());
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int pixels = static_cast<int>(std::lround(side * scale));
    auto image = SymbolCatalog::render(m_name, pixels, m_color);
    if (image.isNull())
        return;
    // Without the ratio those 30 pixels would be drawn 30 units wide instead of 20.
    image.setDevicePixelRatio(scale);
    painter->drawImage(QPointF((width() - side) / 2, (height() - side) / 2), image);
}

} // namespace ferrolune
