// The workbench's views under Qt Quick Test, over fake stores fed from the demo fixtures.
#include "app/design/LuneAppearanceStore.h"
#include "app/workbench/QuickRoutesModel.h"
#include "core/demo/DemoFixtures.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest>
#include <algorithm>
#include <utility>

Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune::workbenchQuickTest {
namespace {

using namespace Qt::StringLiterals;

FakeWorkbenchStore* fake(WorkbenchStore* store)
{
    return static_cast<FakeWorkbenchStore*>(store);
}

// The pages in declaration order, as the QML tests name them.
const QStringList pageNames{u"sessions"_s, u"usage"_s, u"board"_s, u"continuity"_s};

WorkbenchPage workbenchPageNamed(const QString& name)
{
    return allWorkbenchPages().value(pageNames.indexOf(name), WorkbenchPage::sessions);
}

// What the QML tests ask of C++: stores to show, a selection made elsewhere, the language.
class WorkbenchTestStores final : public QObject
{
    Q_OBJECT

public:
    static constexpr Instant now = 800'000'000;

    // The demo sessions, the first Codex one with live activity so a time shows.
    Q_INVOKABLE ferrolune::WorkbenchStore* demo()
    {
        auto* store = FakeWorkbenchStore::demo(now, this);
        for (const AgentSession& session : std::as_const(store->next.sessions.sessions)) {
            if (session.provider == AgentProvider::codex) {
                LiveTaskDetail task;
                task.id = session.id;
                task.phase = session.phase;
                task.lastActivityAt = now - 240;
                task.observedAt = now - 30;
                task.evidenceLabel = u"Codex 会话记录"_s;
                store->next.sessions.liveTasks.insert(session.id, task);
                break;
            }
        }
        return store;
    }

    // The id of the first demo session that has messages to read.
    Q_INVOKABLE QString sessionWithMessages(ferrolune::WorkbenchStore* store) const
    {
        for (const AgentSession& session : store->state().sessions.sessions) {
            if (!session.messages.isEmpty())
                return session.id;
        }
        return {};
    }

    // The id of the first demo session, its messages taken away.
    Q_INVOKABLE QString sessionWithoutMessages(ferrolune::WorkbenchStore* store) const
    {
        AgentSession& first = fake(store)->next.sessions.sessions.first();
        first.messages.clear();
        fake(store)->publish();
        return first.id;
    }

    // One Codex conversation of `count` numbered messages, taller than a pop-out window.
    Q_INVOKABLE ferrolune::WorkbenchStore* codexConversation(int count)
    {
        auto* store = new FakeWorkbenchStore(this);
        store->clock = now;
        AgentSession session;
        session.id = u"codex-live:11111111-2222-3333-4444-555555555555"_s;
        session.title = u"重构导入 refactor the import"_s;
        session.provider = AgentProvider::codex;
        session.phase = SessionPhase::turnEnded;
        for (int index = 0; index < count; ++index) {
            ConversationMessage message;
            message.id = u"m"_s + QString::number(index);
            message.role =
                index % 2 == 0 ? ConversationMessage::Role::user : ConversationMessage::Role::assistant;
            message.text =
                u"第 %1 条 · message %1: 检查导入的文件并写下结果。\nCheck the imported file."_s.arg(index);
            session.messages.append(message);
        }
        store->next.sessions.sessions.append(session);
        return store;
    }

    // From now on the engine of `item` builds nothing asynchronously until released: a row a
    // view builds ahead of its viewport stays half-made, as it is while a person types.
    Q_INVOKABLE void holdIncubation(QQuickItem* item)
    {
        QQmlEngine* engine = qmlEngine(item);
        m_released = engine->incubationController();
        engine->setIncubationController(&m_held);
    }

    // Finishes what was held and gives the engine its own controller back.
    Q_INVOKABLE void releaseIncubation(QQuickItem* item)
    {
        if (!m_released)
            return;
        while (m_held.incubatingObjectCount() > 0)
            m_held.incubateFor(100);
        qmlEngine(item)->setIncubationController(std::exchange(m_released, nullptr));
    }

    Q_INVOKABLE ferrolune::FakeWorkbenchStore* many(int count)
    {
        auto* store = new FakeWorkbenchStore(this);
        store->clock = now;
        for (int index = 0; index < count; ++index) {
            AgentSession session;
            session.id = u"s"_s + QString::number(index);
            session.title = u"Session "_s + QString::number(index);
            session.provider = AgentProvider::claude;
            session.phase = SessionPhase::turnEnded;
            session.summary = u"Summary"_s;
            store->next.sessions.sessions.append(session);
        }
        return store;
    }

    // Demo mode switched on, as the store does it: the demo sessions replace the listed ones.
    Q_INVOKABLE void switchToDemo(ferrolune::WorkbenchStore* store)
    {
        fake(store)->next.sessions.sessions = DemoFixtures::sessions(now);
        fake(store)->next.sessions.showingDemoData = true;
        fake(store)->publish();
    }

    // A copy of the first session imported from a file, listed beside it.
    Q_INVOKABLE void importCopy(ferrolune::WorkbenchStore* store)
    {
        AgentSession copy = fake(store)->next.sessions.sessions.first();
        copy.id = u"imported:"_s + copy.id;
        copy.evidence = EvidenceKind::imported;
        copy.isDemo = false;
        fake(store)->next.sessions.sessions.append(copy);
        fake(store)->publish();
    }

    // One session whose title is markup and 10,000 characters long.
    Q_INVOKABLE ferrolune::WorkbenchStore* longTitle()
    {
        auto* store = many(1);
        store->next.sessions.sessions.first().title = u"<b>x</b> "_s + QString(10000, u'长');
        return store;
    }

    Q_INVOKABLE void select(ferrolune::WorkbenchStore* store, const QString& id)
    {
        store->sessions().setSelectedSessionID(id);
    }

    // A hook event on session `id`: it takes `phase` (a raw value) and moves to the top of the
    // list, as the store orders sessions by their last activity.
    Q_INVOKABLE void hookEvent(ferrolune::WorkbenchStore* store, const QString& id, const QString& phase)
    {
        QList<AgentSession>& sessions = fake(store)->next.sessions.sessions;
        const auto found = std::find_if(sessions.begin(), sessions.end(),
                                        [&id](const AgentSession& session) { return session.id == id; });
        if (found == sessions.end())
            return;
        AgentSession session = *found;
        sessions.erase(found);
        session.phase = enumFromRawValue<SessionPhase>(phase.toStdString()).value_or(SessionPhase::unknown);
        sessions.prepend(session);
        fake(store)->publish();
    }

    // Another view asked to show the session (the top panel, a notification), as the store's
    // showSession does.
    Q_INVOKABLE void show(ferrolune::WorkbenchStore* store, const QString& id)
    {
        fake(store)->next.sessions.selectedSessionID = id;
        ++fake(store)->next.sessions.sessionShowings;
        fake(store)->publish();
    }

    Q_INVOKABLE void setEnglish(bool english)
    {
        LuneLocalization::shared().setSelection(english ? LuneLanguage::english
                                                        : LuneLanguage::simplifiedChinese);
    }

    Q_INVOKABLE void setDark(bool dark)
    {
        LuneAppearanceStore::shared().setSelection(dark ? LuneAppearance::black : LuneAppearance::glass);
    }

    // The demo store with the workbench on `page` ("sessions", "board", "continuity") and the
    // feature route `route` (a feature's raw value, or empty).
    Q_INVOKABLE ferrolune::WorkbenchStore* window(const QString& page, const QString& route)
    {
        auto* store = static_cast<FakeWorkbenchStore*>(demo());
        store->next.window.page = workbenchPageNamed(page);
        store->next.window.featureRoute = enumFromRawValue<LuneFeature>(route.toStdString());
        return store;
    }

    // Nothing will take what the store is asked to open: it answers `text`.
    Q_INVOKABLE void refuseOpening(ferrolune::WorkbenchStore* store, const QString& text)
    {
        fake(store)->openerRefusal = text;
    }

    // Every route's place exists, so each can be opened.
    Q_INVOKABLE void placesExist(ferrolune::QuickRoutesModel* routes)
    {
        routes->setExistenceTest([](const QString&) { return true; });
        routes->redraw();
    }

    Q_INVOKABLE void setToast(ferrolune::WorkbenchStore* store, const QString& text)
    {
        fake(store)->next.window.toast = text;
        fake(store)->publish();
    }

    Q_INVOKABLE void setBanners(ferrolune::WorkbenchStore* store, const QString& text)
    {
        fake(store)->next.detail.storageError = text;
        fake(store)->next.window.importStorageError = text;
        fake(store)->next.window.sourceOpenError = text;
        fake(store)->publish();
    }

    // Every feature's raw value.
    Q_INVOKABLE QStringList allFeatures() const
    {
        QStringList features;
        for (const LuneFeature feature : allLuneFeatures)
            features.append(QString::fromLatin1(rawValue(feature)));
        return features;
    }

    // Raw values of the features to enable.
    Q_INVOKABLE void setEnabled(ferrolune::WorkbenchStore* store, const QStringList& features)
    {
        fake(store)->next.settings.enabledFeatures.clear();
        for (const QString& feature : features) {
            if (const auto value = enumFromRawValue<LuneFeature>(feature.toStdString()))
                fake(store)->next.settings.enabledFeatures.insert(*value);
        }
        fake(store)->publish();
    }

    Q_INVOKABLE void setTitle(ferrolune::WorkbenchStore* store, const QString& title)
    {
        fake(store)->next.sessions.sessions.first().title = title;
        fake(store)->publish();
    }

    Q_INVOKABLE QString route(ferrolune::WorkbenchStore* store) const
    {
        const auto route = fake(store)->next.window.featureRoute;
        return route ? QString::fromLatin1(rawValue(*route)) : QString();
    }

    Q_INVOKABLE QString page(ferrolune::WorkbenchStore* store) const
    {
        return pageNames.at(allWorkbenchPages().indexOf(fake(store)->next.window.page));
    }

    Q_INVOKABLE bool settingsShown(ferrolune::WorkbenchStore* store) const
    {
        return fake(store)->next.window.showSettings;
    }

    // Starts the accessibility bus on the session bus the run provides and waits until Qt's
    // bridge talks to it, as when a screen reader runs: the controls made from then on tell it
    // their role and name.
    Q_INVOKABLE bool startScreenReader()
    {
        QDBusConnection::sessionBus().interface()->startService(u"org.a11y.Bus"_s);
        return QTest::qWaitFor(&QAccessible::isActive, 10000);
    }

    // The buttons, shown or hidden, that the window of `item` offers assistive technology
    // without a name, as a screen reader walking its tree meets them.
    Q_INVOKABLE QStringList unnamedButtons(QQuickItem* item) const
    {
        QStringList found;
        collectUnnamedButtons(QAccessible::queryAccessibleInterface(item->window()), found);
        return found;
    }

    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        return QString::fromStdString(test::screenshotDirectory()) + u'/' + name + u".png"_s;
    }

private:
    static void collectUnnamedButtons(QAccessibleInterface* face, QStringList& found)
    {
        if (!face)
            return;
        if (face->role() == QAccessible::Button && face->text(QAccessible::Name).trimmed().isEmpty()) {
            const QObject* object = face->object();
            found << (object ? object->objectName() + u' ' +
                                   QString::fromLatin1(object->metaObject()->className())
                             : u"?"_s);
        }
        for (int index = 0; index < face->childCount(); ++index)
            collectUnnamedButtons(face->child(index), found);
    }

    QQmlIncubationController m_held;
    QQmlIncubationController* m_released = nullptr;
};

class Setup final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // Only the tests hand QML an object this way; the application passes its store in.
        qmlRegisterSingletonInstance("Ferrolune.WorkbenchTests", 1, 0, "TestStores", &m_stores);
    }

private:
    WorkbenchTestStores m_stores;
};

} // namespace
} // namespace ferrolune::workbenchQuickTest

QUICK_TEST_MAIN_WITH_SETUP(workbench_quick, ferrolune::workbenchQuickTest::Setup)

#include "WorkbenchQuickTest.moc"
