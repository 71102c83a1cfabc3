// The continuity page under Qt Quick Test over fake stores, with screenshots of its views.
#include "app/design/LuneAppearanceStore.h"
#include "core/demo/DemoFixtures.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QAccessible>
#include <QMutex>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest>
#include <utility>

Q_IMPORT_QML_PLUGIN(Ferrolune_ContinuityPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune::continuityQuickTest {
namespace {

using namespace Qt::StringLiterals;

FakeWorkbenchStore* fake(WorkbenchStore* store)
{
    return static_cast<FakeWorkbenchStore*>(store);
}

// What the QML engine and Qt Quick print while the tests run; each still reaches the log.
class QmlWarningLog final
{
public:
    static void install() { previous = qInstallMessageHandler(&QmlWarningLog::handle); }

    static QStringList taken()
    {
        const QMutexLocker locker(&lock);
        return std::exchange(warnings, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const QLatin1StringView category(context.category ? context.category : "default");
        if (type == QtWarningMsg &&
            (category == "default"_L1 || category == "qml"_L1 || category == "js"_L1 ||
             category.startsWith("qt.qml"_L1) || category.startsWith("qt.quick"_L1))) {
            const QMutexLocker locker(&lock);
            warnings << message;
        }
        if (previous)
            previous(type, context, message);
    }

    static inline QtMessageHandler previous = nullptr;
    static inline QMutex lock;
    static inline QStringList warnings;
};

// What the QML tests ask of C++: stores in a given shape, changes made elsewhere, the language.
class ContinuityTestStores final : public QObject
{
    Q_OBJECT

public:
    static constexpr Instant now = 800'000'000;

    // The demo records under the given filter, the first one due.
    Q_INVOKABLE ferrolune::WorkbenchStore* records(const QString& filter)
    {
        auto* store = FakeWorkbenchStore::demo(now, this);
        store->next.page<ContinuityIntents>().filter = filter;
        store->next.page<ContinuityIntents>().preferences.quietHoursEnabled = false;
        if (!store->next.detail.visibleRecords.isEmpty()) {
            store->next.detail.visibleRecords.first().remindAt = now - 600;
            store->next.detail.visibleRecords.first().state = ContinuityRecord::State::snoozed;
        }
        return store;
    }

    // The demo records with the workbench on the continuity page.
    Q_INVOKABLE ferrolune::WorkbenchStore* onPage()
    {
        auto* store = static_cast<FakeWorkbenchStore*>(records(u"全部"_s));
        store->next.window.page = WorkbenchPage::continuity;
        return store;
    }

    // Real mode with idle projects: two recent, two long idle, three dropped.
    Q_INVOKABLE ferrolune::WorkbenchStore* idle()
    {
        auto* store = new FakeWorkbenchStore(this);
        store->clock = now;
        const QList<AgentSession> sessions = DemoFixtures::sessions(now);
        const QStringList names{u"ferrolune"_s, u"website"_s, u"old-tools"_s, u"archive-2025"_s};
        for (int index = 0; index < names.size(); ++index) {
            IdleProject project;
            project.id = u"/home/me/"_s + names.at(index);
            project.displayName = names.at(index);
            project.providers = {AgentProvider::claude, AgentProvider::codex};
            project.idleSince = now - (index < 2 ? 9 + index : 40 + index) * 86400.0;
            project.lastActivityAt = project.idleSince;
            project.recentSessions = sessions.mid(index, 3);
            project.sessionCount = 12;
            project.isLongIdle = index >= 2;
            store->next.page<ContinuityIntents>().idleProjects.append(project);
        }
        for (const QString& name : {u"legacy-api"_s, u"prototype"_s, u"<b>x</b>"_s})
            store->next.page<ContinuityIntents>().droppedIdleProjects.append(
                {.key = name,
                 .kind = IdleProjectDecision::Kind::dropped,
                 .decidedAt = now,
                 .activityAtDecision = now,
                 .until = std::nullopt,
                 .displayName = name});
        store->next.page<ContinuityIntents>().resumeLabels.insert(
            store->next.page<ContinuityIntents>().idleProjects.first().id, u"在 Claude Code 中继续"_s);
        return store;
    }

    // The store says nothing opened the first idle project's folder.
    Q_INVOKABLE void refuseOpening(ferrolune::WorkbenchStore* store, const QString& text)
    {
        auto& idle = fake(store)->next.page<ContinuityIntents>();
        idle.openRefusals.insert(idle.idleProjects.first().id, text);
        fake(store)->publish();
    }

    // Reminders switched off in the settings: the date sheet says so in its longest note.
    Q_INVOKABLE void turnRemindersOff(ferrolune::WorkbenchStore* store)
    {
        fake(store)->next.page<ContinuityIntents>().preferences.remindersEnabled = false;
        fake(store)->publish();
    }

    Q_INVOKABLE void failStorage(ferrolune::WorkbenchStore* store)
    {
        fake(store)->next.detail.storageError = u"disk full"_s;
        fake(store)->publish();
    }

    Q_INVOKABLE void snoozeRemovesProject(ferrolune::WorkbenchStore* store)
    {
        fake(store)->snoozeRemovesProject = true;
    }

    // The shown idle project (the first) let go from another view: it moves to the dropped ones.
    Q_INVOKABLE void letGoShownIdleProject(ferrolune::WorkbenchStore* store)
    {
        auto& idle = fake(store)->next.page<ContinuityIntents>();
        const IdleProject project = idle.idleProjects.takeFirst();
        idle.droppedIdleProjects.append({.key = project.id,
                                         .kind = IdleProjectDecision::Kind::dropped,
                                         .decidedAt = now,
                                         .activityAtDecision = now,
                                         .until = std::nullopt,
                                         .displayName = project.displayName});
        fake(store)->publish();
    }

    // The shown idle project has a new conversation: it is idle no longer.
    Q_INVOKABLE void wakeShownIdleProject(ferrolune::WorkbenchStore* store)
    {
        fake(store)->next.page<ContinuityIntents>().idleProjects.removeFirst();
        fake(store)->publish();
    }

    // The shown idle project's row and page built again with what changed: one more conversation.
    Q_INVOKABLE void countAnotherConversation(ferrolune::WorkbenchStore* store)
    {
        ++fake(store)->next.page<ContinuityIntents>().idleProjects.first().sessionCount;
        fake(store)->publish();
    }

    // Another view chose the idle project at `index`.
    Q_INVOKABLE void selectIdleProject(ferrolune::WorkbenchStore* store, int index)
    {
        auto& idle = fake(store)->next.page<ContinuityIntents>();
        idle.selectedIdleProjectID = idle.idleProjects.at(index).id;
        fake(store)->publish();
    }

    Q_INVOKABLE void setFilter(ferrolune::WorkbenchStore* store, const QString& filter)
    {
        fake(store)->next.page<ContinuityIntents>().filter = filter;
        fake(store)->publish();
    }

    // The workbench shows the continuity page, or the sessions page.
    Q_INVOKABLE void showContinuityPage(ferrolune::WorkbenchStore* store, bool shown)
    {
        fake(store)->next.window.page = shown ? WorkbenchPage::continuity : WorkbenchPage::sessions;
        fake(store)->publish();
    }

    Q_INVOKABLE void setTitle(ferrolune::WorkbenchStore* store, int index, const QString& title)
    {
        fake(store)->next.detail.visibleRecords[index].title = title;
        fake(store)->publish();
    }

    Q_INVOKABLE void setProgress(ferrolune::WorkbenchStore* store, int index, const QString& progress)
    {
        fake(store)->next.detail.visibleRecords[index].lastProgress = progress;
        fake(store)->publish();
    }

    Q_INVOKABLE void select(ferrolune::WorkbenchStore* store, const QString& id)
    {
        store->continuity().setSelectedRecordID(id);
    }

    Q_INVOKABLE QString recordID(ferrolune::WorkbenchStore* store, int index) const
    {
        return fake(store)->next.detail.visibleRecords.at(index).id;
    }

    Q_INVOKABLE bool settingsShown(ferrolune::WorkbenchStore* store) const
    {
        return store->state().window.showSettings;
    }

    Q_INVOKABLE QStringList calls(ferrolune::WorkbenchStore* store) const { return fake(store)->callLines(); }

    Q_INVOKABLE void setEnglish(bool english)
    {
        LuneLocalization::shared().setSelection(english ? LuneLanguage::english
                                                        : LuneLanguage::simplifiedChinese);
    }

    Q_INVOKABLE void setDark(bool dark)
    {
        LuneAppearanceStore::shared().select(dark ? u"black"_s : u"codex"_s);
    }

    // Notes every item a layout arranges in `item`'s window, popups included.
    Q_INVOKABLE void watchLayouts(QQuickItem* item)
    {
        m_laidOut.clear();
        watch(item->window()->contentItem());
    }

    // The noted items destroyed while the layout arranging them lives on: Qt 6.4's layouts read
    // such an item after it is freed. A language switch only changes texts, so it destroys none.
    Q_INVOKABLE QStringList destroyedInLayouts() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList destroyed;
        for (const auto& [item, layout, name] : m_laidOut) {
            if (item.isNull() && !layout.isNull())
                destroyed << name;
        }
        return destroyed;
    }

    // `item` as assistive technology meets it, with its children: role, name, and whether each
    // is selectable and selected.
    Q_INVOKABLE QVariantMap accessible(QQuickItem* item) const
    {
        QAccessible::setActive(true);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        if (!face)
            return {};
        QVariantList children;
        for (int index = 0; index < face->childCount(); ++index)
            children << described(face->child(index));
        QVariantMap seen = described(face);
        seen.insert(u"children"_s, children);
        return seen;
    }

    // Presses the accessible child `index` of `item` as a screen reader does.
    Q_INVOKABLE bool pressAccessibleChild(QQuickItem* item, int index) const
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        QAccessibleInterface* child = face ? face->child(index) : nullptr;
        QAccessibleActionInterface* actions = child ? child->actionInterface() : nullptr;
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }

    // Installed once the test case runs, beside the handler Qt Quick Test installs for it.
    Q_INVOKABLE void listenForWarnings() const { QmlWarningLog::install(); }
    Q_INVOKABLE QStringList takeWarnings() const { return QmlWarningLog::taken(); }

    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        return QString::fromStdString(test::screenshotDirectory()) + u'/' + name + u".png"_s;
    }

private:
    static QVariantMap described(const QAccessibleInterface* face)
    {
        return {{u"role"_s, int(face->role())},
                {u"name"_s, face->text(QAccessible::Name)},
                {u"selectable"_s, bool(face->state().selectable)},
                {u"selected"_s, bool(face->state().selected)}};
    }

    struct LaidOut
    {
        QPointer<QQuickItem> item;
        QPointer<QQuickItem> layout;
        QString name;
    };

    void watch(QQuickItem* item)
    {
        const bool layout = item->inherits("QQuickLayout");
        for (QQuickItem* child : item->childItems()) {
            if (layout)
                m_laidOut.append({child, item,
                                  QString::fromUtf8(child->metaObject()->className()) + u" «"_s +
                                      child->objectName() + u"» in "_s +
                                      QString::fromUtf8(item->metaObject()->className())});
            watch(child);
        }
    }

    QList<LaidOut> m_laidOut;
};

class Setup final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // Only the tests hand QML objects this way; the application passes its store in.
        qmlRegisterSingletonInstance("Ferrolune.ContinuityTests", 1, 0, "TestStores", &m_stores);
    }

private:
    ContinuityTestStores m_stores;
};

} // namespace
} // namespace ferrolune::continuityQuickTest

QUICK_TEST_MAIN_WITH_SETUP(continuity_quick, ferrolune::continuityQuickTest::Setup)

#include "ContinuityQuickTest.moc"
