#include "tests/testsupport/panel/OffscreenScene.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <memory>

namespace ferrolune::test {

void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    static int argc = 1;
    static char name[] = "ferrolune-tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

QImage renderScene(const QByteArray& qml, const QVariantMap& properties, QSize size)
{
    ensureGuiApplication();
    QQmlEngine engine;
    // Qt 6.4 does not look in the resource folder the modules are built into.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/scene.qml")));
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return {};
    }
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    if (!root) {
        qWarning().noquote() << component.errorString();
        return {};
    }
    QQuickWindow window;
    window.resize(size);
    auto* item = qobject_cast<QQuickItem*>(root.get());
    item->setParentItem(window.contentItem());
    item->setSize(size);
    window.show();
    // Grabbing renders a frame itself; pending bindings and polish run first.
    QCoreApplication::processEvents();
    return window.grabWindow();
}

qsizetype distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

} // namespace ferrolune::test
