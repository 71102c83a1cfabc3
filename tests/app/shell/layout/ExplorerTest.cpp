#include "Explorer.h"

#include "StderrLines.h"
#include "WorkbenchWindowFixture.h"
#include "app/design/AppearanceRoot.h"
#include "app/design/LuneAppearanceStore.h"
#include "app/panel/PanelPagesModel.h"
#include "app/settings/SettingsWindowModel.h"
#include "app/shell/CompactPanelHost.h"
#include "app/shell/FerrolunePanel.h"
#include "app/shell/LunePopoutWindows.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/store/ConversationFiles.h"
#include "app/store/FerroluneStore.h"
#include "app/store/SessionSources.h"
#include "app/store/StoreServices.h"
#include "app/store/UrlOpenerInterface.h"
#include "app/store/WorkbenchPage.h"
#include "core/json/JsonEnum.h"
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneLanguage.h"
#include "tests/testsupport/dbus/PrivateBus.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <cstdio>

namespace ferrolune::test::explorerTest {
namespace {

using namespace Qt::StringLiterals;

// One walk's language, appearance and window size; the four walks together meet every pair of
// them.
struct Walk
{
    LuneLanguage language;
    const char* appearance;
    bool smallest;
    // A desktop without a tray: the workbench says so above its pages and offers Quit.
    bool trayMissing;
    const char* name;
};

const Walk walks[] = {
    {LuneLanguage::simplifiedChinese, "codex", false, false, "zhLightDefault"},
    {LuneLanguage::english, "black", false, true, "enDarkDefault"},
    {LuneLanguage::simplifiedChinese, "black", true, true, "zhDarkSmallest"},
    {LuneLanguage::english, "codex", true, false, "enLightSmallest"},
};

// Where links and folders a page opens go: a browser or a file manager is not the
// application's, and each one taken is only counted.
class OpenedUrls final : public UrlOpenerInterface
{
public:
    explicit OpenedUrls(std::shared_ptr<QList<QUrl>> opened) : m_opened(std::move(opened)) {}

    QCoro::Task<std::optional<QString>> open(QUrl url) override
    {
        m_opened->append(url);
        return answered(std::nullopt);
    }

private:
    std::shared_ptr<QList<QUrl>> m_opened;
};

// The desktop's file chooser, standing in on the run's session bus: every request is answered
// with `file`, as a person picks it.
class ChooserPortal
{
public:
    explicit ChooserPortal(const QString& file)
    {
        const QString portal = u"org.freedesktop.portal.Desktop"_s;
        const QString path = u"/org/freedesktop/portal/desktop"_s;
        m_mock.start(PrivateBus::python,
                     {u"-m"_s, u"dbusmock"_s, portal, path, u"org.freedesktop.portal.FileChooser"_s});
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!QTest::qWaitFor([&] { return bus.interface()->isServiceRegistered(portal).value(); }, 10000))
            return;
        QString sender = bus.baseService().mid(1);
        sender.replace(u'.', u'_');
        // Answers on the request object the caller subscribed to, as a portal does.
        const QString code =
            u"import dbus\n"
            u"handle = '%1/request/%2/' + args[2]['handle_token']\n"
            u"self.EmitSignalDetailed('org.freedesktop.portal.Request', 'Response', 'ua{sv}', "
            u"[dbus.UInt32(0), {'uris': dbus.Array(['%3'], signature='s')}], "
            u"{'path': dbus.ObjectPath(handle)})\n"
            u"ret = dbus.ObjectPath(handle)\n"_s.arg(path, sender, QUrl::fromLocalFile(file).toString());
        QDBusMessage add =
            QDBusMessage::createMethodCall(portal, path, u"org.freedesktop.DBus.Mock"_s, u"AddMethod"_s);
        add.setArguments(
            {u"org.freedesktop.portal.FileChooser"_s, u"OpenFile"_s, u"ssa{sv}"_s, u"o"_s, code});
        m_ready = bus.call(add).type() == QDBusMessage::ReplyMessage;
    }
    ~ChooserPortal()
    {
        m_mock.kill();
        m_mock.waitForFinished();
    }
    Q_DISABLE_COPY_MOVE(ChooserPortal)

    bool ready() const { return m_ready; }

private:
    QProcess m_mock;
    bool m_ready = false;
};

// The application over a person's home on an X display and a session bus of the run's own, its
// standard error captured from before the launch.
class Explorations : public WorkbenchWindowFixture, public ::testing::WithParamInterface<Walk>
{
protected:
    Explorations()
    {
        withPanel = true;
        withRealisticHome = true;
        withMenuActions = true;
        deferHome = true;
    }

    static void SetUpTestSuite() { startOnDesktop(true); }

    void SetUp() override
    {
        captureStderr();
        WorkbenchWindowFixture::SetUp();
        adjustStoreServices = [this, adjust = adjustStoreServices](StoreServices& services) {
            adjust(services);
            services.urlOpener = std::make_unique<OpenedUrls>(opened);
        };
    }

    // What the run printed since the last call: every line on standard error, and the QML
    // engine's warnings that did not reach it.
    QStringList printed()
    {
        QStringList lines = stderrLines->taken();
        for (const QString& warning : qmlWarnings->taken()) {
            const QString message = warning.section(u": "_s, 1);
            if (std::none_of(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.contains(message); }))
                lines << warning;
        }
        return lines;
    }

    // Every window shown has laid itself out, every popup has finished opening, every session row
    // its opening or closing.
    bool allSettled()
    {
        const auto popupsAtRest = [] {
            for (QWindow* shown : QGuiApplication::topLevelWindows()) {
                auto* quick = qobject_cast<QQuickWindow*>(shown);
                if (!quick || !quick->isVisible())
                    continue;
                const QList<QObject*> objects = quick->contentItem()->findChildren<QObject*>();
                for (const QObject* object : objects) {
                    if (object->inherits("QQuickPopup") && object->property("visible").toBool() &&
                        !object->property("opened").toBool())
                        return false;
                }
            }
            return true;
        };
        const auto geometries = [] {
            QHash<QWindow*, QRect> shownAt;
            for (QWindow* shown : QGuiApplication::topLevelWindows()) {
                if (shown->isVisible())
                    shownAt.insert(shown, shown->geometry());
            }
            return shownAt;
        };
        const auto polished = [] {
            QList<QPointer<QQuickWindow>> windows;
            for (QWindow* shown : QGuiApplication::topLevelWindows()) {
                if (auto* quick = qobject_cast<QQuickWindow*>(shown); quick && quick->isVisible())
                    windows << quick;
            }
            // Waiting lets events run, which may close a window.
            for (const QPointer<QQuickWindow>& quick : windows) {
                if (quick && quick->isVisible() && !QQuickTest::qWaitForPolish(quick, 5000))
                    return false;
            }
            return true;
        };
        // A window that follows its content's height (the top panel) learns it only once its
        // layouts have polished, is placed a turn of the event loop later and resized when the
        // window server answers: at rest when a whole round moved no window and each stands where
        // it was placed.
        QHash<QWindow*, QRect> before = geometries();
        return QTest::qWaitFor(
            [&] {
                const bool rest = popupsAtRest() && sessionRowsAtRest() && polished();
                QCoreApplication::processEvents();
                const QHash<QWindow*, QRect> now = geometries();
                const bool still = now == before;
                before = now;
                return rest && still && windowsWhereAsked();
            },
            5000);
    }

    // The window server has answered every move: each window stands where it was placed, and its
    // content has been told its size.
    bool windowsWhereAsked() const
    {
        for (QWindow* shown : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(shown);
            if (quick && quick->isVisible() && quick->contentItem()->size() != QSizeF(quick->size()))
                return false;
        }
        const FerrolunePanel* window = panel->panel();
        const std::optional<QRect> placed = panel->placedFrame();
        return !window || !window->isVisible() ||
               (!panel->placing() && (!placed || window->geometry() == *placed));
    }

    // The page the workbench shows and the settings page over it.
    QString workbenchWhereabouts() const
    {
        const QQuickItem* view = pageView();
        QString where = u"workbench: "_s +
                        (view ? QString::fromLatin1(view->metaObject()->className()).section(u"_QML"_s, 0, 0)
                              : u"no page"_s);
        if (delegate->store()->showSettings() && settingsModel())
            where += u", settings: "_s + settingsModel()->page();
        return where;
    }

    QString panelWhereabouts() const
    {
        QString where = u"panel: "_s + QString::number(int(panel->phase()));
        const auto models = panel->panel()->contentItem()->findChildren<PanelPagesModel*>();
        if (!models.isEmpty())
            where += u", "_s + models.constFirst()->kind();
        return where;
    }

    // The texts of the home that pages show: titles, names, paths.
    QSet<QString> homeTexts() const
    {
        QSet<QString> texts = RealisticHome::texts();
        for (const AgentSession& session : delegate->store()->sessionSources()->sessions())
            texts << session.title << session.projectName << session.workspacePath.value_or(QString());
        // Texts the same in both languages, as the catalogue words them.
        QSet<QString> keys;
        QSet<QString> english;
        for (const LuneEnglishCatalog::Row& row : LuneEnglishCatalog::rows()) {
            keys << row.key;
            english << row.english;
        }
        texts.unite(keys & english);
        // The languages' own names, which the language list shows in each.
        for (const LuneLanguage language : allLuneLanguages)
            texts << nativeName(language);
        texts << u"Language / 语言"_s << QString::fromStdString(temporary.file("home"));
        texts.remove(QString());
        return texts;
    }

    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();
};

// A person's afternoon with every page: each control found, pressed, typed into and scrolled over,
// each menu, sheet, dialog and window it opens explored and closed, in one language, appearance
// and window size. Nothing is printed on standard error, every control is named, nothing leaves
// its window, no Chinese shows in the English interface, and no list builds rows where a layout
// or its view would drop them half-made.
TEST_P(Explorations, EveryControlOfEveryPlaceDoesWhatAPersonExpects)
{
    const Walk walk = GetParam();
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    const ChooserPortal portal(home ? home->exportedLog() : QString());
    QDBusConnection::sessionBus().interface()->startService(u"org.a11y.Bus"_s);
    ASSERT_TRUE(QTest::qWaitFor(&QAccessible::isActive, 10000))
        << "Qt's bridge to assistive technology never started";
    LuneLocalization::shared().setSelection(walk.language);
    LuneAppearanceStore::shared().select(QString::fromLatin1(walk.appearance));
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    ASSERT_TRUE(portal.ready()) << "the file chooser stand-in did not start";
    const QSize size = walk.smallest ? window()->minimumSize() : window()->size();
    window()->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->contentItem()->size() == QSizeF(size); }, 5000));
    workbench->setTrayHostMissing(walk.trayMissing);
    FerroluneStore& store = *launched->store();

    Explorer::Hooks hooks;
    hooks.settle = [this] { return allSettled(); };
    hooks.printed = [this] { return printed(); };
    hooks.restore = [&] {
        if (LuneLocalization::shared().selection() != walk.language)
            LuneLocalization::shared().setSelection(walk.language);
        if (LuneAppearanceStore::shared().selectionName() != QString::fromLatin1(walk.appearance))
            LuneAppearanceStore::shared().select(QString::fromLatin1(walk.appearance));
        if (!window()->isVisible())
            launched->presentWorkbench();
        if (window()->size() != size)
            window()->resize(size);
        // The demo's sessions, chosen on the connections page, give way to this computer's.
        if (store.sessionSources()->showingDemoData())
            store.conversationFiles()->setShowingDemoData(false);
    };
    hooks.data = homeTexts();
    hooks.english = walk.language == LuneLanguage::english;

    QStringList findings;
    // Usage before anything is connected, this computer's data shown.
    {
        store.conversationFiles()->setShowingDemoData(false);
        ASSERT_FALSE(store.sessionSources()->showingDemoData());
        hooks.whereabouts = [] { return QString(); };
        hooks.shared = [](QQuickItem*) { return false; };
        Explorer explorer(hooks);
        explorer.explore({u"usage, nothing connected"_s,
                          [&] {
                              store.setShowSettings(false);
                              store.showPage(WorkbenchPage::usage);
                              return true;
                          },
                          [this] { return pageView(); },
                          [this] { return workbenchWhereabouts() == u"workbench: WorkbenchUsagePage"_s; }});
        findings << explorer.findings();
    }
    ASSERT_NO_FATAL_FAILURE(connectHome());
    panel->positionAndOrderFront();
    store.showPage(WorkbenchPage::sessions);
    ASSERT_TRUE(settled() && allSettled());
    hooks.data = homeTexts();
    std::printf("[ launched ] %s\n", walk.name);
    std::fflush(stdout);

    // The top panel, opened, on each page its dock reaches.
    {
        hooks.whereabouts = [this] { return panelWhereabouts(); };
        hooks.shared = [](QQuickItem*) { return false; };
        Explorer explorer(hooks);
        explorer.explore({u"panel"_s,
                          [this] {
                              if (panel->phase() != CompactPanelInterface::Phase::expanded)
                                  panel->performCompactToggle();
                              return panel->phase() == CompactPanelInterface::Phase::expanded;
                          },
                          [this] { return panel->panel()->contentItem(); },
                          [this] { return panel->phase() == CompactPanelInterface::Phase::expanded; }});
        findings << explorer.findings();
        std::printf("[ explored ] the panel in %d operations\n", explorer.operations());
    }
    // The pop-out conversations.
    for (QWindow* shown : popouts->windows()) {
        auto* popout = qobject_cast<QQuickWindow*>(shown);
        if (!popout)
            continue;
        hooks.whereabouts = [] { return QString(); };
        Explorer explorer(hooks);
        const QPointer<QQuickWindow> window(popout);
        explorer.explore({u"pop-out "_s + popout->title(),
                          [window] {
                              if (window && !window->isVisible())
                                  window->show();
                              return window != nullptr;
                          },
                          [window] { return window ? window->contentItem() : nullptr; },
                          [window] { return window && window->isVisible(); }});
        findings << explorer.findings();
    }
    // The workbench: every page its sidebar reaches, the settings and what they open.
    {
        hooks.whereabouts = [this] { return workbenchWhereabouts(); };
        // The pages that can take away what the others show, last: connecting and disconnecting
        // agents, the guide's connections, the settings' switches of whole pages.
        hooks.rank = [](const QString& where) {
            return where.contains(u"Connections"_s) || where.contains(u"Guide"_s) ||
                           where.contains(u"settings"_s)
                       ? 1
                       : 0;
        };
        hooks.shared = [this](QQuickItem* item) {
            const QQuickItem* area = namedItem(window()->contentItem(), u"pageArea"_s);
            for (const QQuickItem* above = item; above; above = above->parentItem()) {
                if (above == area || above->inherits("QQuickPopupItem"))
                    return false;
            }
            return true;
        };
        Explorer explorer(hooks);
        explorer.explore({u"workbench"_s,
                          [&] {
                              store.setShowSettings(false);
                              store.showPage(WorkbenchPage::sessions);
                              return true;
                          },
                          [this] { return window()->contentItem(); },
                          [this] { return workbenchWhereabouts() == u"workbench: SessionWorkspaceView"_s; }});
        findings << explorer.findings();
        std::printf("[ explored ] the workbench in %d operations\n", explorer.operations());
    }
    findings.removeDuplicates();
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " findings:\n"
                                    << findings.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Walks, Explorations, ::testing::ValuesIn(walks),
                         [](const ::testing::TestParamInfo<Walk>& walk) {
                             return std::string(walk.param.name);
                         });

} // namespace
} // namespace ferrolune::test::explorerTest
