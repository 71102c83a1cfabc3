/*
 * Looks up bundled SVG symbols and rasterizes them in one colour. Listing, lookup and drawing
 * share one resource folder, and render checks the name through contains before it loads anything.
 */
#include "app/design/SymbolCatalog.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

const QString directory = u":/qt/qml/Ferrolune/Design/symbols"_s;

} // namespace

QStringList SymbolCatalog::names()
{
    QStringList found;
    // Drops the four characters of ".svg" only, so dots within a name such as "pause.circle.fill"
    // survive.
    for (const auto& file : QDir(directory).entryList({u"*.svg"_s}, QDir::Files, QDir::Name))
        found.append(file.chopped(4));
    return found;
}

QString SymbolCatalog::resourcePath(const QString& name)
{
    return directory + u'/' + name + u".svg"_s;
}

bool SymbolCatalog::contains(const QString& name)
{
    // A slash is refused because it could lead to a file in another folder.
    return !name.isEmpty() && !name.contains(u'/') && QFile::exists(resourcePath(name));
}

QImage SymbolCatalog::render(const QString& name, int side, const QColor& color)
{
    if (side <= 0 || !contains(name))
        return {};
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the recolouring below relies on zero alpha outside
    // the shape.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // The drawing's shape, filled with the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn scales the colour by the alpha already drawn, so smooth edges stay smooth and the
    // SVG's own colours vanish.
    painter.fillRect(image.rect(), color);
    return image;
}

} // namespace ferrolune
