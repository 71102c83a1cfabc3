#include "ControlKinds.h"
#include "PageReach.h"
#include "WorkbenchWindowFixture.h"
#include "app/panel/PanelPagesModel.h"
#include "app/settings/SettingsWindowModel.h"
#include "app/shell/CompactPanelHost.h"
#include "app/shell/FerrolunePanel.h"
#include "app/shell/LunePopoutWindows.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/store/FerroluneStore.h"
#include "app/store/WorkbenchPage.h"
#include "app/workbench/WorkbenchModel.h"
#include "core/json/JsonEnum.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <functional>

namespace ferrolune::test::accessibleControlsTest {
namespace {

using namespace Qt::StringLiterals;

// Every control shown under `item` that assistive technology announces without a role a person
// acts on or without a name: the control itself, or the nearest item above it that it acts for
// (a row that a mouse area fills, a spin box around its text).
void collectUnnamed(QQuickItem* item, const QString& where, QStringList& found)
{
    if (!item->isVisible() || item->opacity() < 0.01)
        return;
    if (const QString kind = controlKind(item); !kind.isEmpty() && item->width() > 0 && item->height() > 0) {
        QAccessibleInterface* announced = announcedFor(item);
        if (!announced)
            found << where + u": "_s + kind + u" "_s + describeWithin(item) +
                         u" has no role a person acts on"_s;
        else if (announced->text(QAccessible::Name).trimmed().isEmpty())
            found << where + u": "_s + kind + u" "_s + describeWithin(item) + u" has no name"_s;
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectUnnamed(child, where, found);
}

// The application with its top panel opened beside the workbench window.
class AccessibleControls : public WorkbenchWindowFixture
{
protected:
    AccessibleControls()
    {
        withPanel = true;
        withRealisticHome = true;
    }

    // On the X display and session bus the run provides, where Qt's bridge to assistive
    // technology starts as it does on a desktop with a screen reader.
    static void SetUpTestSuite() { startOnDesktop(true); }

    QQuickItem* panelContent() const { return panel->panel()->contentItem(); }

    // What `root` shows now, as assistive technology meets it. The offscreen platform has no
    // accessibility of its own, so each control is told afresh that a reader is listening, as Qt
    // tells it when one starts.
    QStringList unnamed(QQuickItem* root, const QString& where) const
    {
        QAccessible::setActive(true);
        QStringList found;
        collectUnnamed(root, where, found);
        return found;
    }

    // Shows `page` of the settings sheet once it has loaded.
    bool showSettings(FerroluneStore& store, const QString& page)
    {
        store.setShowSettings(true);
        if (!QTest::qWaitFor([this] { return settingsModel() != nullptr; }, 10000))
            return false;
        settingsModel()->choosePage(page);
        return true;
    }

    // Opens the popup of the combo box named `name` and waits until its rows show.
    bool openList(const QString& name)
    {
        QQuickItem* box = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (box = namedItem(window()->contentItem(), name, true)) != nullptr; }, 10000))
            return false;
        auto* popup = box->property("popup").value<QObject*>();
        return popup && QMetaObject::invokeMethod(popup, "open") &&
               QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 5000);
    }
};

// Over a person's home, every workbench page with its sheets and lists open, each settings page,
// each of the top panel's pages and a pop-out conversation, in both languages: every control a
// person can press or type into is announced with a role and a name.
TEST_F(AccessibleControls, EveryControlOfEveryPageHasARoleAndAName)
{
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    QDBusConnection::sessionBus().interface()->startService(u"org.a11y.Bus"_s);
    ASSERT_TRUE(QTest::qWaitFor(&QAccessible::isActive, 10000))
        << "Qt's bridge to assistive technology never started";
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    FerroluneStore& store = *launched->store();
    panel->positionAndOrderFront();

    const auto page = [&store](WorkbenchPage shown) {
        return [&store, shown] {
            store.showPage(shown);
            return true;
        };
    };
    const auto utility = [&store](WorkbenchUtilityPage shown) {
        return [&store, shown] {
            store.setUtilityPage(shown);
            return true;
        };
    };
    const auto feature = [this](const QString& name) {
        return [this, name] {
            model()->chooseFeature(name);
            return true;
        };
    };
    // The continuity page with a sheet for its first record open.
    const auto recordSheet = [this](const char* method) {
        return [this, method] {
            const std::optional<QString> record = showFirstRecord();
            return record && callPage(method, *record);
        };
    };
    const auto closeRecordSheets = [this] {
        callPage("editRecord(QString)", u""_s);
        callPage("scheduleRecord(QString)", u""_s);
    };
    struct Scene
    {
        QString name;
        std::function<bool()> show;
        std::function<void()> hide = [] {};
    };
    std::vector<Scene> scenes{
        {u"sessions"_s, page(WorkbenchPage::sessions)},
        {u"board"_s, page(WorkbenchPage::board)},
        {u"usage"_s, page(WorkbenchPage::usage)},
        {u"continuity"_s, page(WorkbenchPage::continuity)},
        {u"continuity: idle projects"_s,
         [&] {
             return page(WorkbenchPage::continuity)() && callPage("chooseFilter(QString)", u"闲置项目"_s);
         },
         [this] { callPage("chooseFilter(QString)", u"全部"_s); }},
        {u"continuity: record editor"_s, recordSheet("editRecord(QString)"), closeRecordSheets},
        {u"continuity: reminder date"_s, recordSheet("scheduleRecord(QString)"), closeRecordSheets},
        {u"connections"_s, utility(WorkbenchUtilityPage::connections)},
        {u"getting started"_s, utility(WorkbenchUtilityPage::gettingStarted)},
        {u"actions: command editor"_s, [&] { return feature(u"actions"_s)() && callPage("add()"); },
         [this] { callPage("cancelEditor()"); }},
        {u"views: workspace editor"_s, [&] { return feature(u"views"_s)() && callPage("add()"); },
         [this] { callPage("cancelEditor()"); }},
        {u"views: a saved workspace's preview"_s,
         [&] {
             QObject* workspaces = nullptr;
             return feature(u"views"_s)() &&
                    QTest::qWaitFor([&] { return (workspaces = pageObject("preview(int)")) != nullptr; },
                                    10000) &&
                    QMetaObject::invokeMethod(workspaces, "preview", Q_ARG(int, 0));
         },
         [this] { callPage("cancelPreview()"); }},
        {u"sessions: a row expanded"_s,
         [&] {
             const std::optional<AgentSession> hooked = listed(u"Fix the flaky pop-out search test"_s);
             return hooked && page(WorkbenchPage::sessions)() && callPage("toggle(QString)", hooked->id);
         },
         [this] {
             if (const std::optional<AgentSession> hooked = listed(u"Fix the flaky pop-out search test"_s))
                 callPage("toggle(QString)", hooked->id);
         }},
        {u"settings: language list"_s,
         [this, &store] { return showSettings(store, u"options"_s) && openList(u"languagePicker"_s); },
         [&store] { store.setShowSettings(false); }},
    };
    for (const QString& name : featurePages())
        scenes.push_back({name, feature(name)});
    for (const QString& settingsPage :
         {u"options"_s, u"shortcuts"_s, u"advanced"_s, u"style"_s, u"notch"_s, u"displays"_s, u"agents"_s,
          u"usage"_s, u"notifications"_s, u"doctor"_s, u"about"_s})
        scenes.push_back({u"settings: "_s + settingsPage,
                          [this, &store, settingsPage] { return showSettings(store, settingsPage); },
                          [&store] { store.setShowSettings(false); }});

    QStringList findings;
    for (const LuneLanguage language : {LuneLanguage::simplifiedChinese, LuneLanguage::english}) {
        LuneLocalization::shared().setSelection(language);
        const QString tongue = rawValueString(language);
        for (const Scene& scene : scenes) {
            const QString where = tongue + u" "_s + scene.name;
            qmlWarnings->setScene(where);
            ASSERT_TRUE(scene.show() && settled()) << where.toStdString();
            findings << unnamed(window()->contentItem(), where);
            scene.hide();
        }
        for (QWindow* shown : popouts->windows()) {
            if (auto* popout = qobject_cast<QQuickWindow*>(shown))
                findings << unnamed(popout->contentItem(), tongue + u" pop-out"_s);
        }
        // The top panel, collapsed and then open on each of its pages.
        findings << unnamed(panelContent(), tongue + u" panel, collapsed"_s);
        if (panel->phase() != CompactPanelInterface::Phase::expanded)
            panel->performCompactToggle();
        ASSERT_EQ(panel->phase(), CompactPanelInterface::Phase::expanded);
        for (const auto& shownPage :
             {std::pair{WorkbenchPage::usage, u"usage"_s}, std::pair{WorkbenchPage::sessions, u"sessions"_s},
              std::pair{WorkbenchPage::continuity, u"continuity"_s}}) {
            // Named, not bound: the lambdas below take them.
            const WorkbenchPage dockPage = shownPage.first;
            const QString& kind = shownPage.second;
            QQuickItem* dock = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return (dock = namedItem(panelContent(), u"dock-"_s + rawValue(dockPage))) != nullptr;
                },
                10000));
            QMetaObject::invokeMethod(dock, "clicked");
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto models = panelContent()->findChildren<PanelPagesModel*>();
                    return !models.isEmpty() && models.constFirst()->kind() == kind &&
                           QQuickTest::qWaitForPolish(panel->panel(), 0);
                },
                5000));
            findings << unnamed(panelContent(), tongue + u" panel: "_s + kind);
        }
        panel->performCompactToggle();
    }
    findings.removeDuplicates();
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " controls:\n"
                                    << findings.join(u'\n').toStdString();
}

} // namespace
} // namespace ferrolune::test::accessibleControlsTest
