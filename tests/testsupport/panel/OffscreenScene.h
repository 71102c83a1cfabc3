#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

namespace ferrolune::test {

// The application object a window needs, made once per process (offscreen platform, software
// renderer); other fixtures then find it in place.
void ensureGuiApplication();
// Renders a QML scene without a screen, for screenshots: creates the application on first use
// (offscreen platform, software renderer), loads `qml` with `properties`, lets it settle and
// grabs its window.
QImage renderScene(const QByteArray& qml, const QVariantMap& properties, QSize size);
// How many distinct colours an image holds; a blank or flat render has one or two.
qsizetype distinctColours(const QImage& image);

} // namespace ferrolune::test
