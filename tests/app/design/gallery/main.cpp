/*
 * Loads a QML file given on the command line, renders it in the chosen language and appearance,
 * and saves the picture as a PNG. Both choices are applied before the view loads, so the first
 * frame already shows them. The exit code is 2 for wrong usage and 1 when loading, drawing or
 * saving fails.
 */
#include "app/design/LuneAppearanceStore.h"
#include "core/localization/LuneLocalization.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Rendered, and not one flat colour.
bool looksDrawn(const QImage& image)
{
    if (image.isNull() || image.width() < 100 || image.height() < 100)
        return false;
    const auto first = image.pixel(0, 0);
    // Samples every third pixel on both axes against the top left corner: a 300 by 300 image needs
    // at most 10,000 reads. Detail that falls wholly between samples goes unnoticed.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

// Renders the shared controls offscreen into a PNG:
// gallery <Gallery.qml> <output.png> <zh|en> <glass|black|codex>.
int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: design_gallery <Gallery.qml> <output.png> <zh|en> <glass|black|codex>\n");
        return 2;
    }
    // The choices below are written to settings of our own, never the user's.
    QTemporaryDir settingsHome;
    // Set before the application and the shared stores exist, so they cannot pick up the user's
    // path first.
    qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
    QGuiApplication application(argc, argv);
    const auto arguments = application.arguments();

    // Anything other than "en" selects Chinese.
    LuneLocalization::shared().setSelection(arguments.at(3) == u"en"_s ? LuneLanguage::english
                                                                       : LuneLanguage::simplifiedChinese);
    LuneAppearanceStore::shared().select(arguments.at(4));

    QQuickView view;
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setSource(QUrl::fromLocalFile(arguments.at(1)));
    // A local file loads synchronously, so the status is already final here.
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    QImage image = view.grabWindow();
    if (!looksDrawn(image)) {
        std::fprintf(stderr, "the gallery rendered blank\n");
        return 1;
    }
    return image.save(arguments.at(2)) ? 0 : 1;
}
