// The connections page and the guide under Qt Quick Test, over a fake store, with screenshots.
#include "app/design/LuneAppearanceStore.h"
#include "app/workbench/HookIntents.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QtQuickTest>

// Runs the QML tests of the connections page and the guide against stores that hold made-up state.
// Setup registers one ConnectionsTestStores object as the QML singleton TestStores; a test gets a
// store from it, and passes that store back to the other methods to alter it or to read the calls
// made on it. Most of these methods write into the store's `next` state and then publish it. The
// plugins are imported by name because statically linked QML modules are otherwise not registered.
Q_IMPORT_QML_PLUGIN(Ferrolune_ConnectionsPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune {
namespace {

using namespace Qt::StringLiterals;

// The cast is unchecked: pass only stores that came from found().
FakeWorkbenchStore* fake(WorkbenchStore* store)
{
    return static_cast<FakeWorkbenchStore*>(store);
}

// What the QML tests ask of C++: a store where Claude Code and Codex were found, the calls
// the page made, language and appearance.
class ConnectionsTestStores final : public QObject
{
    Q_OBJECT

public:
    // The type is written with its namespace because moc records it as spelled, and QML looks it
    // up under that name.
    Q_INVOKABLE ferrolune::WorkbenchStore* found()
    {
        // The parent keeps the store owned by C++, so the QML engine does not collect it. Each
        // call makes a new store, which lives as long as this object.
        auto* store = new FakeWorkbenchStore(this);
        store->next.sessions.showingDemoData = true;
        ConnectionsIntents::State& state = store->next.page<ConnectionsIntents>();
        for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
            LocalAgentConnection connection(descriptor.provider);
            // Gives the page three kinds of agent: Codex and Claude Code supported and installed,
            // Kimi Code supported but not installed, the others neither.
            connection.isSupported = descriptor.provider == AgentProvider::codex ||
                                     descriptor.provider == AgentProvider::claude ||
                                     descriptor.provider == AgentProvider::kimiCode;
            connection.isInstalled =
                descriptor.provider == AgentProvider::codex || descriptor.provider == AgentProvider::claude;
            state.connections.append(connection);
        }
        // Installation details exist only for the two agents marked as installed above; the others
        // have no entry.
        for (const AgentProvider& provider : {AgentProvider::claude, AgentProvider::codex}) {
            AgentInstallation installation;
            installation.provider = provider;
            installation.commandFound = true;
            installation.version = u"1.2.3"_s;
            installation.versionSource = AgentVersionSource::npmPackage;
            installation.versionIssue = AgentVersionIssue::none;
            state.installations.insert(provider, installation);
        }
        store->publish();
        return store;
    }

    Q_INVOKABLE QStringList calls(ferrolune::WorkbenchStore* store) const { return fake(store)->callLines(); }

    // Also switches the connection on, so the error belongs to an agent in use. A provider that
    // matches no connection changes nothing, but the state is still published.
    Q_INVOKABLE void setError(ferrolune::WorkbenchStore* store, const QString& provider, const QString& error)
    {
        for (LocalAgentConnection& connection : fake(store)->next.page<ConnectionsIntents>().connections) {
            if (connection.provider.rawValue() == provider) {
                connection.error = error;
                connection.isEnabled = true;
            }
        }
        fake(store)->publish();
    }

    // The provider's hook plan is pending, with a preview longer than its box.
    Q_INVOKABLE void pendHookPlan(ferrolune::WorkbenchStore* store, const QString& provider)
    {
        // Sixty lines, from "entry 0" to "entry 59".
        QStringList lines;
        for (int line = 0; line < 60; ++line)
            lines << u"    \"entry %1\""_s.arg(line);
        // `provider` has to be the raw value of an AgentHookProvider, since the result is
        // dereferenced directly.
        fake(store)->next.page<HookIntents>().pendingPlan =
            HookIntents::Plan{.id = u"p"_s,
                              .provider = *enumFromRawValue<AgentHookProvider>(provider.toStdString()),
                              .operation = AgentConfigOperation::enable,
                              .targetPath = u"/h/.claude/settings.json"_s,
                              .preview = lines.join(u'\n'),
                              .warnings = {},
                              .hasChanges = true,
                              .requiresAction = true};
        fake(store)->publish();
    }

    // The controller carries a change out.
    Q_INVOKABLE void setHooksBusy(ferrolune::WorkbenchStore* store, bool busy)
    {
        // A pending plan stays in place, so the page can be shown busy with the plan still there.
        fake(store)->next.page<HookIntents>().busy = busy;
        fake(store)->publish();
    }

    // The provider's hooks were just enabled: collection on, its private backup written.
    Q_INVOKABLE void enableHooks(ferrolune::WorkbenchStore* store, const QString& provider)
    {
        // Ends what pendHookPlan and setHooksBusy began: the plan is gone and the controller is
        // free again, all in one publish.
        const auto hook = enumFromRawValue<AgentHookProvider>(provider.toStdString());
        HookIntents::State& hooks = fake(store)->next.page<HookIntents>();
        hooks.enabled.insert(*hook);
        hooks.lastBackupURLs[*hook] =
            QUrl::fromLocalFile(u"/h/.local/share/ferrolune/backups/settings.json"_s);
        hooks.pendingPlan.reset();
        hooks.busy = false;
        fake(store)->publish();
    }

    // The flag sits on the fake itself and not in `next`, so there is nothing to publish.
    Q_INVOKABLE void refuseDemoSwitch(ferrolune::WorkbenchStore* store)
    {
        fake(store)->refuseDemoSwitch = true;
    }

    // Replaces the whole set, so every feature but usage is off.
    Q_INVOKABLE void setUsageOnly(ferrolune::WorkbenchStore* store)
    {
        fake(store)->next.settings.enabledFeatures = {LuneFeature::usage};
        fake(store)->publish();
    }

    // Both settings live in shared objects of the process, not in a store, so they stay for later
    // tests until set again.
    Q_INVOKABLE void setLook(bool english, bool dark)
    {
        LuneLocalization::shared().setSelection(english ? LuneLanguage::english
                                                        : LuneLanguage::simplifiedChinese);
        LuneAppearanceStore::shared().setSelection(dark ? LuneAppearance::black : LuneAppearance::codex);
    }

    // The name a screen reader reads for `item`, as Qt's bridge hands it on.
    Q_INVOKABLE QString accessibleName(QQuickItem* item) const
    {
        // Switched on by hand, so that the result does not depend on a screen reader running.
        QAccessible::setActive(true);
        QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        // An empty name also stands for a null item or one without an accessible interface.
        return face ? face->text(QAccessible::Name) : QString();
    }

    // Only puts the path together; saving the picture is left to the caller.
    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        return QString::fromStdString(test::screenshotDirectory()) + u'/' + name + u".png"_s;
    }
};

// Qt Quick Test creates this object and calls its slot by name, before the tests are loaded, so
// the slot's name and signature must stay as they are.
class Setup final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // The singleton is this very object and not a copy, so it has to outlive the engine's use
        // of it.
        qmlRegisterSingletonInstance("Ferrolune.ConnectionsTests", 1, 0, "TestStores", &m_stores);
    }

private:
    // A plain member: it and the stores it parents go when Setup does.
    ConnectionsTestStores m_stores;
};

} // namespace
} // namespace ferrolune

// Setup is in an unnamed namespace, yet can be named this way within the same source file.
QUICK_TEST_MAIN_WITH_SETUP(connections_quick, ferrolune::Setup)

#include "ConnectionsQuickTest.moc"
