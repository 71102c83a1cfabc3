#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace ferrolune {

// The interface's symbols, one bundled SVG per symbol name ("bell", "pause.circle.fill").
class SymbolCatalog final
{
public:
    // Every symbol name, sorted.
    static QStringList names();
    static bool contains(const QString& name);
    // The symbol drawn in `color`, fitted into a square of `side` device pixels; null when
    // the name is unknown.
    static QImage render(const QString& name, int side, const QColor& color);

    static QString resourcePath(const QString& name);
};

} // namespace ferrolune
