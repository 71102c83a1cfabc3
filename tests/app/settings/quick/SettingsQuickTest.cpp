// The settings window under Qt Quick Test: real settings in a temporary directory, a fake store,
// screenshots of its pages for a developer to see.
#include "app/design/LuneAppSettings.h"
#include "app/design/LuneAppearanceStore.h"
#include "app/notifications/LuneNotificationCoordinator.h"
#include "core/json/JsonText.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"
#include "tests/app/notifications/FakeNotificationTransport.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QAccessible>
#include <QFile>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Ferrolune_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_ConnectionsPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_NotificationsPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune::settingsQuickTest {
namespace {

using namespace Qt::StringLiterals;

// What the QML tests ask of C++: a store, the language and appearance, the settings file.
class SettingsTestSupport final : public QObject
{
    Q_OBJECT

public:
    SettingsTestSupport() { LuneAppSettings::shared().configure(m_directory.path()); }

    Q_INVOKABLE ferrolune::WorkbenchStore* store()
    {
        auto* store = new FakeWorkbenchStore(this);
        store->next.page<SettingsIntents>().dataDirectory = m_directory.path();
        store->next.page<SettingsIntents>().preferences.quietStartHour = 23;
        // Claude Code and Codex found on this computer, for the agents page.
        ConnectionsIntents::State& connections = store->next.page<ConnectionsIntents>();
        for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
            LocalAgentConnection connection(descriptor.provider);
            connection.isSupported =
                descriptor.provider == AgentProvider::codex || descriptor.provider == AgentProvider::claude;
            connection.isInstalled = connection.isSupported;
            connections.connections.append(connection);
            if (connection.isSupported)
                store->next.page<SettingsIntents>().diagnostics.append(connection);
        }
        for (const AgentProvider& provider : {AgentProvider::claude, AgentProvider::codex}) {
            AgentInstallation installation;
            installation.provider = provider;
            installation.commandFound = true;
            connections.installations.insert(provider, installation);
        }
        store->publish();
        return store;
    }

    // The system notifications' coordinator over a transport that delivers nothing.
    Q_INVOKABLE QObject* coordinator()
    {
        if (!m_coordinator) {
            LuneNotificationEnvironment environment;
            environment.now = [] { return Instant(739713600); };
            environment.calendar = [] { return QTimeZone::systemTimeZone(); };
            environment.applicationActive = [] { return true; };
            m_coordinator = std::make_unique<LuneNotificationCoordinator>(
                m_directory.path(), std::make_unique<test::FakeNotificationTransport>(), environment);
            // Kept here, not collected by QML.
            QQmlEngine::setObjectOwnership(m_coordinator.get(), QQmlEngine::CppOwnership);
        }
        return m_coordinator.get();
    }

    Q_INVOKABLE void setLook(bool english, bool dark)
    {
        LuneLocalization::shared().setSelection(english ? LuneLanguage::english
                                                        : LuneLanguage::simplifiedChinese);
        LuneAppearanceStore::shared().select(dark ? u"black"_s : u"glass"_s);
    }

    // Back to the defaults, so each test starts alike.
    Q_INVOKABLE void resetSettings()
    {
        LuneAppSettings::shared().update(LuneUIConfiguration(), false);
        LuneAppSettings::shared().setSettingsDestination(LuneSettingsPage::options);
    }

    // Whether a settings file holding `value` at `key`, and the defaults elsewhere, is loaded.
    Q_INVOKABLE bool loads(const QString& key, const QVariant& value) const
    {
        const auto changed = LuneUIConfiguration().withField(key, value);
        return changed && changed->passesLoadChecks();
    }

    // A Boolean field of the settings file as it is on disk; undefined when absent or unreadable.
    Q_INVOKABLE QVariant storedFlag(const QString& key) const
    {
        QFile file(m_directory.filePath(u"app-settings.json"_s));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const Json stored = parseJson(file.readAll());
        const auto found = stored.find(key.toStdString());
        if (found == stored.end() || !found->is_boolean())
            return {};
        return found->get<bool>();
    }

    // The name a screen reader reads for `item`, as Qt's bridge hands it on.
    Q_INVOKABLE QString accessibleName(QQuickItem* item) const
    {
        QAccessible::setActive(true);
        QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    }

    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        return QString::fromStdString(test::screenshotDirectory()) + u"/settings-"_s + name + u".png"_s;
    }

private:
    QTemporaryDir m_directory;
    std::unique_ptr<LuneNotificationCoordinator> m_coordinator;
};

class Setup final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        qmlRegisterSingletonInstance("Ferrolune.SettingsTests", 1, 0, "Support", &m_support);
    }

private:
    SettingsTestSupport m_support;
};

} // namespace
} // namespace ferrolune::settingsQuickTest

QUICK_TEST_MAIN_WITH_SETUP(settings_quick, ferrolune::settingsQuickTest::Setup)

#include "SettingsQuickTest.moc"
