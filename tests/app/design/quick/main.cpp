#include "app/design/LuneAppSettings.h"

#include <QDir>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

// The module's QML is compiled into the binary; settings live in a private data directory
// so the cases can switch them.
class DesignSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        ferrolune::LuneAppSettings::shared().configure(m_dataDirectory.path());
    }

private:
    QTemporaryDir m_dataDirectory;
};

QUICK_TEST_MAIN_WITH_SETUP(design_quick_tests, DesignSetup)

#include "main.moc"
