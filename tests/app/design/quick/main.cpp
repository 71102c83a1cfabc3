#include "app/design/LuneAppSettings.h"
#include "app/design/LuneTypography.h"
#include "core/localization/LuneLocalization.h"

#include <QAccessible>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

// What the cases ask of C++: the interface language, and what assistive technology announces.
class DesignSupport : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void setEnglish(bool english)
    {
        ferrolune::LuneLocalization::shared().setSelection(
            english ? ferrolune::LuneLanguage::english : ferrolune::LuneLanguage::simplifiedChinese);
    }

    // Where a picture for a developer goes; nothing when the run keeps none.
    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        const QString directory = qEnvironmentVariable("FERROLUNE_SCREENSHOT_DIR");
        return directory.isEmpty() ? QString()
                                   : directory + QStringLiteral("/design-") + name + QStringLiteral(".png");
    }

    // The name a screen reader reads for `item`, as Qt's bridge hands it on.
    Q_INVOKABLE QString accessibleName(QQuickItem* item) const
    {
        QAccessible::setActive(true);
        QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    }
};

// The module's QML is compiled into the binary; settings live in a private data directory
// so the cases can switch them. The interface's typeface follows the language, as in the
// application.
class DesignSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        m_typography = std::make_unique<ferrolune::LuneTypography>(ferrolune::LuneLocalization::shared());
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        ferrolune::LuneAppSettings::shared().configure(m_dataDirectory.path());
        qmlRegisterSingletonInstance("Ferrolune.DesignTests", 1, 0, "Support", &m_support);
    }

private:
    QTemporaryDir m_dataDirectory;
    DesignSupport m_support;
    std::unique_ptr<ferrolune::LuneTypography> m_typography;
};

QUICK_TEST_MAIN_WITH_SETUP(design_quick_tests, DesignSetup)

#include "main.moc"
