#include "tests/testsupport/panel/FakePanelStore.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Ferrolune_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

// Gives the views' tests the panel's modules and the fake store.
class PanelQuickSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Qt 6.4 does not look in the resource folder the modules are built into.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        qmlRegisterType<ferrolune::test::FakePanelStore>("Ferrolune.Testing", 1, 0, "FakePanelStore");
    }
};

QUICK_TEST_MAIN_WITH_SETUP(panel_quick_tests, PanelQuickSetup)

#include "main.moc"
