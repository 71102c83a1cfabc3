#include "PageReach.h"
#include "RowsOutsideLayouts.h"
#include "WorkbenchWindowFixture.h"
#include "app/connections/ConnectionsPageTexts.h"
#include "app/continuity/ContinuityPage.h"
#include "app/design/LuneAppearanceStore.h"
#include "app/settings/SettingsWindowModel.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/store/CodexConnection.h"
#include "app/store/FerroluneStore.h"
#include "app/workbench/WorkbenchModel.h"
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneL.h"
#include "core/tools/LuneSavedView.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

namespace ferrolune::test::workbenchLayoutTest {
namespace {

using namespace Qt::StringLiterals;

// Allowed cut: a Text that sets `elide` and shows no whole catalogue entry (outside data);
// every other cut Text, a Text wider or taller than its box, and a control, card or Text
// leaving its layout, card or page is a fault.
class LayoutWalk
{
public:
    // `data`: texts shown that come from records, which a catalogue entry may equal (the demo
    // records are written in the catalogue's words).
    explicit LayoutWalk(QString where, QSet<QString> data = {})
        : m_where(std::move(where)), m_data(std::move(data))
    {}

    QStringList findings(QQuickItem* root)
    {
        const QRectF all = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
        walk(root,
             {Limit{all.left(), all.right(), u"window"_s}, Limit{all.top(), all.bottom(), u"window"_s}});
        return m_findings;
    }

private:
    // The range of one axis that an item must keep to, and what sets it.
    struct Limit
    {
        double low = 0;
        double high = 0;
        QString owner;
    };
    struct Limits
    {
        std::optional<Limit> horizontal;
        std::optional<Limit> vertical;
    };

    static bool isCatalogueLabel(const QString& text)
    {
        static const QSet<QString> labels = [] {
            QSet<QString> all;
            for (const LuneEnglishCatalog::Row& row : LuneEnglishCatalog::rows())
                all << row.key << row.english;
            return all;
        }();
        return labels.contains(text);
    }

    void report(QQuickItem* item, const QString& fault)
    {
        m_findings << m_where + u": "_s + describe(item) + u" "_s + fault;
    }

    void checkText(QQuickItem* item)
    {
        const QString text = item->property("text").toString();
        if (text.isEmpty())
            return;
        const bool elides = item->property("elide").toInt() != Qt::ElideNone;
        if (item->property("truncated").toBool()) {
            if (!elides)
                report(item, u"is cut without eliding"_s);
            else if (isCatalogueLabel(text) && !m_data.contains(text))
                report(item, u"is an elided label"_s);
            return;
        }
        const double contentWidth = item->property("contentWidth").toDouble();
        const double contentHeight = item->property("contentHeight").toDouble();
        if (contentWidth > item->width() + 1)
            report(item, u"is %1 px wide in a box of %2"_s.arg(contentWidth).arg(item->width()));
        if (contentHeight > item->height() + 1)
            report(item, u"is %1 px high in a box of %2"_s.arg(contentHeight).arg(item->height()));
    }

    void checkInside(QQuickItem* item, const QRectF& scene, const Limits& limits)
    {
        const auto outside = [&](const std::optional<Limit>& limit, double low, double high) {
            if (limit && (low < limit->low - 1 || high > limit->high + 1))
                report(item, u"leaves its %1 (%2…%3 beyond %4…%5)"_s.arg(limit->owner)
                                 .arg(low)
                                 .arg(high)
                                 .arg(limit->low)
                                 .arg(limit->high));
        };
        outside(limits.horizontal, scene.left(), scene.right());
        outside(limits.vertical, scene.top(), scene.bottom());
    }

    void walk(QQuickItem* item, Limits limits)
    {
        if (!item->isVisible() || item->opacity() < 0.01)
            return;
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool sized = item->width() > 0 && item->height() > 0;
        const bool text = item->inherits("QQuickText");
        if (sized && text) {
            checkText(item);
            checkInside(item, item->mapRectToScene(item->boundingRect()), limits);
        } else if (sized && (item->inherits("QQuickControl") || isBox(item))) {
            checkInside(item, scene, limits);
        }
        // What leaves a layout did not fit in it: the layout was given less room than it needs.
        if (sized && (isBox(item) || item->inherits("QQuickLayout"))) {
            const QString owner = item->objectName() == u"pageArea"_s ? u"page"_s
                                  : isBox(item)                       ? u"card"_s
                                                                      : u"layout"_s;
            limits = {Limit{scene.left(), scene.right(), owner}, Limit{scene.top(), scene.bottom(), owner}};
        }
        // What a Flickable scrolls along is reached by scrolling; across, it holds its contents.
        if (item->inherits("QQuickFlickable")) {
            const int direction = item->property("flickableDirection").toInt();
            const bool autoDirection = direction == 0;
            const bool across =
                direction == 1 || direction == 3 ||
                (autoDirection && item->property("contentWidth").toDouble() > item->width() + 1);
            const bool along =
                direction == 2 || direction == 3 ||
                (autoDirection && item->property("contentHeight").toDouble() > item->height() + 1);
            limits.horizontal =
                across ? std::nullopt : std::optional(Limit{scene.left(), scene.right(), u"scroll view"_s});
            limits.vertical =
                along ? std::nullopt : std::optional(Limit{scene.top(), scene.bottom(), u"scroll view"_s});
        }
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            walk(child, limits);
    }

    QString m_where;
    QSet<QString> m_data;
    QStringList m_findings;
};

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool whollyIn(const QQuickItem* item, const QRectF& area)
{
    return area.adjusted(-1, -1, 1, 1).contains(sceneRect(item));
}

// Sidebar entries out of sight: one the scrolling features hide needs a bar beside them that
// says so, any other must show whole, and "接着做" always does.
QStringList hiddenSidebarEntries(QQuickItem* root, const QString& where)
{
    QQuickItem* sidebar = namedItem(root, u"sidebar"_s);
    QQuickItem* features = sidebar ? namedItem(sidebar, u"sidebarFeatures"_s) : nullptr;
    if (!features)
        return {where + u": no sidebar with its features"_s};
    const QList<QQuickItem*> parts = features->childItems();
    const bool bar = std::any_of(parts.begin(), parts.end(), [](const QQuickItem* part) {
        return part->inherits("QQuickScrollBar") && part->isVisible() &&
               part->property("orientation").toInt() == Qt::Vertical && part->property("size").toDouble() < 1;
    });
    QStringList findings;
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickAbstractButton")) {
            const QString name = item->objectName() + u" «"_s + item->property("text").toString() + u'»';
            const bool scrolled = features->isAncestorOf(item);
            if (!whollyIn(item, sceneRect(sidebar)) ||
                (scrolled && !whollyIn(item, sceneRect(features)) && !bar))
                findings << where + u": sidebar entry "_s + name + u" is out of sight without a bar"_s;
            if (item->objectName() == u"pickUpLaterEntry"_s && scrolled &&
                !whollyIn(item, sceneRect(features)))
                findings << where + u": sidebar entry "_s + name + u" is scrolled out of sight"_s;
            return;
        }
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    };
    visit(sidebar);
    if (!namedItem(sidebar, u"pickUpLaterEntry"_s, true))
        findings << where + u": the sidebar has no pick-up-later entry"_s;
    return findings;
}

// The workbench window at its minimum size.
class WorkbenchLayout : public WorkbenchWindowFixture
{};

// The same over a person's home.
class WorkbenchLayoutOverAHome : public WorkbenchLayout
{
protected:
    WorkbenchLayoutOverAHome() { withRealisticHome = true; }
};

// Over a person's home, every page, sheet and editor in both languages, drawn at the first size,
// the minimum and back, and judged at the minimum: nothing cut, out of its card or page, out of
// reach or lying over another, no Repeater's rows in a layout; the fixture fails on any QML
// warning meanwhile.
TEST_F(WorkbenchLayoutOverAHome, EveryPageFitsOrScrollsAtTheMinimumSizeInEitherLanguage)
{
    // Kimi Code's folder: its card shows as found, with more lines than a card not found.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(temporary.file("home/.kimi"))));
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    // A workspace of panes with commands, one that wraps at the minimum width only.
    ASSERT_TRUE(
        views.save(LuneSavedView{QUuid::createUuid(),
                                 u"Release"_s,
                                 {LuneSavedPane{QUuid::createUuid(), u"/srv/app"_s,
                                                u"make check && make install DESTDIR=/tmp/stage "
                                                u"PREFIX=/usr/local && ./publish --dry-run --verbose"_s},
                                  LuneSavedPane{QUuid::createUuid(), u"/srv/docs"_s, u"make html"_s},
                                  LuneSavedPane{QUuid::createUuid(), u"/srv/site"_s, {}}},
                                 std::nullopt}));
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    const QSize defaultSize = window()->size();
    ASSERT_NE(defaultSize, window()->minimumSize());
    // Each page is drawn at the window's first size, then at the minimum and back, and is judged
    // at the minimum.
    const auto resized = [this](QSize size) {
        window()->resize(size);
        // The window takes the size at once, its content on the resize event.
        return QTest::qWaitFor([&] { return window()->contentItem()->size() == QSizeF(size); }, 5000) &&
               QQuickTest::qWaitForPolish(window(), 10000);
    };
    FerroluneStore& store = *launched->store();
    if (qEnvironmentVariableIsSet("VISUAL_APPEARANCE"))
        LuneAppearanceStore::shared().select(qEnvironmentVariable("VISUAL_APPEARANCE"));

    // Each step says whether it reached what the scene shows.
    const auto feature = [this](const QString& name) {
        return [this, name] {
            model()->chooseFeature(name);
            return true;
        };
    };
    const auto settingsPage = [this, &store](const QString& page) {
        return [this, &store, page] {
            store.setShowSettings(true);
            if (!QTest::qWaitFor([this] { return settingsModel() != nullptr; }, 10000))
                return false;
            settingsModel()->choosePage(page);
            return true;
        };
    };
    // Shows a page, then calls `method` (a signature) on the page's object that answers it.
    const auto onPage = [this](std::function<bool()> show, const char* method) {
        return [this, show = std::move(show), method] {
            QObject* page = nullptr;
            if (!show() || !QTest::qWaitFor([&] { return (page = pageObject(method)) != nullptr; }, 10000))
                return false;
            return QMetaObject::invokeMethod(page, QByteArray(method).chopped(2).constData());
        };
    };
    // Shows a page, then calls `method` (a signature taking one string) with `argument`.
    const auto onPageWith = [this](std::function<bool()> show, const char* method, const QString& argument) {
        return [this, show = std::move(show), method, argument] {
            QObject* page = nullptr;
            if (!show() || !QTest::qWaitFor([&] { return (page = pageObject(method)) != nullptr; }, 10000))
                return false;
            const QByteArray name = QByteArray(method).left(QByteArray(method).indexOf('('));
            return QMetaObject::invokeMethod(page, name.constData(), Q_ARG(QString, argument));
        };
    };
    // The continuity page with a sheet of its first record open over it.
    const auto recordSheet = [this](const char* method) {
        return [this, method] {
            const std::optional<QString> record = showFirstRecord();
            QObject* page = pageObject(method);
            const QByteArray name = QByteArray(method).left(QByteArray(method).indexOf('('));
            return record && page &&
                   QMetaObject::invokeMethod(page, name.constData(), Q_ARG(QString, *record));
        };
    };
    const auto closeRecordSheets = [this] {
        if (QObject* page = pageObject("editRecord(QString)")) {
            QMetaObject::invokeMethod(page, "editRecord", Q_ARG(QString, QString()));
            QMetaObject::invokeMethod(page, "scheduleRecord", Q_ARG(QString, QString()));
            QMetaObject::invokeMethod(page, "chooseFilter",
                                      Q_ARG(QString, ContinuityPage::filterOptions().constFirst()));
        }
    };
    // The import format menu of the connections page.
    const auto formatMenu = [this]() -> QObject* {
        const QQuickItem* picker = namedItem(window()->contentItem(), u"formatPicker"_s);
        const QList<QObject*> objects = picker ? picker->findChildren<QObject*>() : QList<QObject*>();
        const auto found = std::find_if(objects.begin(), objects.end(),
                                        [](const QObject* object) { return object->inherits("QQuickMenu"); });
        return found == objects.end() ? nullptr : *found;
    };
    // Every agent's card once the scan is over, and the import section open with its format menu.
    const auto connections = [this, &store, formatMenu] {
        store.setUtilityPage(WorkbenchUtilityPage::connections);
        QObject* page = nullptr;
        const bool scanned = QTest::qWaitFor(
            [&] {
                page = pageObject("showAll()");
                return page && !page->property("page").value<ConnectionsPageTexts>().scanning;
            },
            10000);
        QQuickItem* picker = namedItem(window()->contentItem(), u"formatPicker"_s);
        if (!scanned || !picker || !QMetaObject::invokeMethod(page, "showAll"))
            return false;
        for (QQuickItem* group = picker; group; group = group->parentItem()) {
            if (group->setProperty("expanded", true))
                break;
        }
        QMetaObject::invokeMethod(picker, "clicked");
        return QTest::qWaitFor([&] { return formatMenu() && formatMenu()->property("opened").toBool(); },
                               5000);
    };
    // The guide at its step `step` (from 0).
    const auto guideStep = [this, &store](int step) {
        return [this, &store, step] {
            store.setUtilityPage(WorkbenchUtilityPage::gettingStarted);
            QObject* guide = nullptr;
            if (!QTest::qWaitFor([&] { return (guide = pageObject("advance()")) != nullptr; }, 10000))
                return false;
            for (int back = 0; back < 2; ++back)
                QMetaObject::invokeMethod(guide, "back");
            for (int next = 0; next < step; ++next)
                QMetaObject::invokeMethod(guide, "advance");
            return true;
        };
    };
    // The continuity page with `filter` chosen; with every record listed, the first one shown.
    const auto continuity = [this](const QString& filter) {
        QObject* page = nullptr;
        if (!QTest::qWaitFor([&] { return (page = pageObject("selectRecord(QString)")) != nullptr; },
                             10000) ||
            !QMetaObject::invokeMethod(page, "chooseFilter", Q_ARG(QString, filter)))
            return false;
        if (filter != ContinuityPage::filterOptions().constLast())
            return true;
        const auto* records = page->property("records").value<QAbstractItemModel*>();
        if (!records || records->rowCount() == 0)
            return false;
        const int idRole = records->roleNames().key("recordId");
        const QString id = records->index(0, 0).data(idRole).toString();
        return QMetaObject::invokeMethod(page, "selectRecord", Q_ARG(QString, id)) &&
               QTest::qWaitFor([&] { return page->property("pane").toString() == u"record"_s; }, 5000);
    };
    // Demo data (0) or this computer's (1), as the connections page switches them.
    const auto dataMode = [this, &store](int mode) {
        store.setUtilityPage(WorkbenchUtilityPage::connections);
        QObject* page = nullptr;
        return QTest::qWaitFor([&] { return (page = pageObject("setDataMode(int)")) != nullptr; }, 10000) &&
               QMetaObject::invokeMethod(page, "setDataMode", Q_ARG(int, mode));
    };
    // The titles and progress notes of the continuity records the page lists.
    const auto recordTexts = [this] {
        QSet<QString> texts;
        const QObject* page = pageObject("selectRecord(QString)");
        const auto* records = page ? page->property("records").value<QAbstractItemModel*>() : nullptr;
        for (int row = 0; records && row < records->rowCount(); ++row) {
            for (const QByteArray& role : {QByteArrayLiteral("title"), QByteArrayLiteral("lastProgress")})
                texts << records->index(row, 0).data(records->roleNames().key(role)).toString();
        }
        return texts;
    };
    // The settings sheet ends on the footer or well clear of it: a gap of a few pixels shows a
    // sliver of the page behind.
    const auto sliverBesideTheSheet = [this](const QString& where) {
        const auto* sheet = window()->findChild<QObject*>(u"settingsSheet"_s);
        const QQuickItem* footer = namedItem(window()->contentItem(), u"footer"_s);
        if (!sheet || !footer || !sheet->property("opened").toBool())
            return QStringList();
        const double gap = footer->mapToScene(QPointF(0, 0)).y() -
                           (sheet->property("y").toDouble() + sheet->property("height").toDouble());
        return gap > 0.5 && gap < 8 ? QStringList{where + u": a %1 px sliver of the page shows between the "
                                                          u"settings sheet and the footer"_s.arg(gap)}
                                    : QStringList();
    };
    const auto closeMenu = [formatMenu] { QMetaObject::invokeMethod(formatMenu(), "close"); };
    const auto closeSettings = [&store] { store.setShowSettings(false); };
    const auto showPage = [&store](WorkbenchPage shown) {
        store.showPage(shown);
        return true;
    };
    struct Scene
    {
        QString name;
        std::function<bool()> show;
        std::function<void()> hide = [] {};
    };
    std::vector<Scene> scenes{
        {u"sessions"_s,
         [&] {
             return showPage(WorkbenchPage::sessions) &&
                    QTest::qWaitFor([this] { return sessionRowsAtRest(); }, 5000);
         }},
        {u"usage"_s, [&] { return showPage(WorkbenchPage::usage); }},
        {u"continuity"_s, [&] { return showPage(WorkbenchPage::continuity); }},
        {u"continuity: a record"_s,
         [&] {
             return showPage(WorkbenchPage::continuity) &&
                    continuity(ContinuityPage::filterOptions().constLast());
         },
         [&] { continuity(ContinuityPage::filterOptions().constFirst()); }},
        {u"continuity: idle project with recent conversations"_s,
         [&] {
             return showPage(WorkbenchPage::continuity) &&
                    continuity(ContinuityPage::filterOptions().constFirst()) &&
                    QTest::qWaitFor(
                        [this] {
                            return namedItem(window()->contentItem(), u"idleSessionRow"_s, true) != nullptr;
                        },
                        10000);
         }},
        {u"continuity: record editor"_s, recordSheet("editRecord(QString)"), closeRecordSheets},
        {u"continuity: reminder calendar"_s, recordSheet("scheduleRecord(QString)"), closeRecordSheets},
        {u"sessions: a row expanded"_s,
         [&] {
             const std::optional<AgentSession> hooked = listed(u"Fix the flaky pop-out search test"_s);
             return hooked &&
                    onPageWith([&] { return showPage(WorkbenchPage::sessions); }, "toggle(QString)",
                               hooked->id)() &&
                    QTest::qWaitFor([this] { return sessionRowsAtRest(); }, 5000);
         },
         [&] {
             if (const std::optional<AgentSession> hooked = listed(u"Fix the flaky pop-out search test"_s))
                 onPageWith([] { return true; }, "toggle(QString)", hooked->id)();
         }},
        {u"usage: demo data"_s, [&] { return dataMode(0) && showPage(WorkbenchPage::usage); },
         [&] { dataMode(1); }},
        // A desktop without a tray: its message above the pages leaves them less height.
        {u"usage: demo data, no tray"_s,
         [&] {
             workbench->setTrayHostMissing(true);
             return dataMode(0) && showPage(WorkbenchPage::usage);
         },
         [&] {
             workbench->setTrayHostMissing(false);
             dataMode(1);
         }},
        {u"connections: all agents, import formats"_s, connections, closeMenu},
        {u"getting started"_s, guideStep(0)},
        {u"getting started: connect agents"_s, guideStep(1), [&] { guideStep(0)(); }},
        {u"getting started: start using"_s, guideStep(2), [&] { guideStep(0)(); }},
        {u"actions: command editor"_s, onPage(feature(u"actions"_s), "add()"),
         [onPage, feature] { onPage(feature(u"actions"_s), "cancelEditor()")(); }},
        {u"views: workspace editor"_s, onPage(feature(u"views"_s), "add()"),
         [onPage, feature] { onPage(feature(u"views"_s), "cancelEditor()")(); }},
        {u"views: a saved workspace's preview"_s,
         [&] {
             QObject* page = nullptr;
             return feature(u"views"_s)() &&
                    QTest::qWaitFor([&] { return (page = pageObject("preview(int)")) != nullptr; }, 10000) &&
                    QMetaObject::invokeMethod(page, "preview", Q_ARG(int, 0));
         },
         [onPage, feature] { onPage(feature(u"views"_s), "cancelPreview()")(); }},
        {u"settings: options"_s, settingsPage(u"options"_s), closeSettings},
        {u"settings: shortcuts"_s, settingsPage(u"shortcuts"_s), closeSettings},
        {u"settings: advanced"_s, settingsPage(u"advanced"_s), closeSettings},
        {u"settings: style"_s, settingsPage(u"style"_s), closeSettings},
        {u"settings: notch"_s, settingsPage(u"notch"_s), closeSettings},
        {u"settings: displays"_s, settingsPage(u"displays"_s), closeSettings},
        // The sheet's own connections page, as the settings window hands it over, with its cards
        // (or its empty state) shown: the page area behind the sheet settles without it.
        {u"settings: agents"_s,
         [this, settingsPage] {
             return settingsPage(u"agents"_s)() &&
                    QTest::qWaitFor(
                        [this] {
                            QQuickItem* sheet = namedItem(window()->contentItem(), u"contentPanel"_s, true);
                            return sheet && namedItem(sheet, u"headerCard"_s, true) &&
                                   (namedItem(sheet, u"sourceGrid"_s, true) ||
                                    namedItem(sheet, u"emptyState"_s, true));
                        },
                        10000);
         },
         closeSettings},
        {u"settings: usage"_s, settingsPage(u"usage"_s), closeSettings},
        {u"settings: notifications"_s, settingsPage(u"notifications"_s), closeSettings},
        {u"settings: doctor"_s, settingsPage(u"doctor"_s), closeSettings},
        {u"settings: about"_s, settingsPage(u"about"_s), closeSettings},
    };

    // Every feature page, after the main and utility pages.
    std::vector<Scene> features;
    for (const QString& name : featurePages())
        features.push_back({name, feature(name)});
    const auto guide = std::find_if(scenes.begin(), scenes.end(), [](const Scene& scene) {
        return scene.name == u"getting started: start using"_s;
    });
    scenes.insert(guide + 1, features.begin(), features.end());

    QStringList findings;
    // The sidebar's last entry shows that the language took effect.
    for (const auto& [language, name, settingsTitle] :
         {std::tuple{LuneLanguage::simplifiedChinese, u"zh"_s, u"设置"_s},
          std::tuple{LuneLanguage::english, u"en"_s, u"Settings"_s}}) {
        LuneLocalization::shared().setSelection(language);
        for (const Scene& scene : scenes) {
            qmlWarnings->setScene(name + u" "_s + scene.name);
            ASSERT_TRUE(resized(defaultSize) && scene.show() && settled() &&
                        resized(window()->minimumSize()) && resized(defaultSize))
                << name.toStdString() << " " << scene.name.toStdString();
            findings << sliverBesideTheSheet(name + u" "_s + scene.name + u" at the first size"_s);
            ASSERT_TRUE(resized(window()->minimumSize()))
                << name.toStdString() << " " << scene.name.toStdString();
            findings << sliverBesideTheSheet(name + u" "_s + scene.name);
            ASSERT_EQ(namedItem(window()->contentItem(), u"settingsEntry"_s)->property("text").toString(),
                      settingsTitle)
                << name.toStdString() << " " << scene.name.toStdString();
            findings
                << LayoutWalk(name + u" "_s + scene.name, recordTexts()).findings(window()->contentItem());
            findings << hiddenSidebarEntries(window()->contentItem(), name + u" "_s + scene.name);
            findings << unreachable(window()->contentItem(), name + u" "_s + scene.name);
            findings << rowsInLayouts(window()->contentItem(), name + u" "_s + scene.name);
            // For a person to look at: the scene at the minimum, then at the first size.
            if (qEnvironmentVariableIsSet("VISUAL_SHOTS")) {
                const QString shot = qEnvironmentVariable("VISUAL_SHOTS") + u"/"_s + name + u"-"_s +
                                     QString(scene.name).replace(u' ', u'_').remove(u':').remove(u',');
                window()->grabWindow().save(shot + u".png"_s);
                ASSERT_TRUE(resized(defaultSize));
                window()->grabWindow().save(shot + u"-default.png"_s);
            }
            scene.hide();
        }
    }
    findings.removeDuplicates();
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " faults:\n" << findings.join(u'\n').toStdString();
}

// The language picked in the settings sheet while the usage page is behind it: each tab of the
// page is drawn again in the new language and the window settles every time.
TEST_F(WorkbenchLayout, TheUsagePageBehindTheSettingsFollowsTheLanguage)
{
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    FerroluneStore& store = *launched->store();
    const auto languageIndex = [](LuneLanguage language) {
        return int(std::find(allLuneLanguages.begin(), allLuneLanguages.end(), language) -
                   allLuneLanguages.begin());
    };

    for (const QString& tab : {u"quota"_s, u"trend"_s}) {
        store.setShowSettings(false);
        store.showPage(WorkbenchPage::usage);
        ASSERT_TRUE(settled()) << tab.toStdString();
        QObject* usage = pageObject("pressCodex()");
        ASSERT_NE(usage, nullptr);
        usage->setProperty("page", tab);
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window(), 10000));
        store.setShowSettings(true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return settingsModel() != nullptr; }, 10000));
        settingsModel()->choosePage(u"options"_s);
        QQuickItem* picker = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (picker = namedItem(window()->contentItem(), u"languagePicker"_s)) != nullptr; },
            10000));
        for (int round = 0; round < 3; ++round) {
            for (const LuneLanguage language : {LuneLanguage::english, LuneLanguage::simplifiedChinese}) {
                SCOPED_TRACE(tab.toStdString() + " round " + std::to_string(round));
                qmlWarnings->setScene(tab + u" switched to language "_s +
                                      QString::number(languageIndex(language)));
                // As the picker does when a language is chosen from its menu.
                ASSERT_TRUE(
                    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, languageIndex(language))));
                ASSERT_EQ(LuneLocalization::shared().selection(), language);
                ASSERT_TRUE(QQuickTest::qWaitForPolish(window(), 10000));
                QCoreApplication::processEvents();
                ASSERT_TRUE(QQuickTest::qWaitForPolish(window(), 10000));
                // The page's own texts: its tabs, and its Codex line as the store words it now.
                QQuickItem* page = namedItem(window()->contentItem(), u"pageArea"_s);
                ASSERT_NE(page, nullptr);
                QQuickItem* tabs = namedItem(page, u"usageTabs"_s);
                ASSERT_NE(tabs, nullptr);
                EXPECT_EQ(tabs->property("labels").toStringList(),
                          (QStringList{LuneL(u"额度"_s), LuneL(u"趋势"_s)}));
                // A read of the store may end meanwhile and reword it on the next turn.
                if (QQuickItem* codex = namedItem(page, u"codexStatus"_s, true)) {
                    const auto current = [&] {
                        return codex->property("text").toString() ==
                               u"Codex · "_s + store.codexConnection()->codexConnectionStatus();
                    };
                    EXPECT_TRUE(QTest::qWaitFor(current, 5000))
                        << codex->property("text").toString().toStdString();
                }
            }
        }
    }
}

// The pointer rests on a session's head until its tool tip shows, then the workbench is put away
// (as showing the top panel does) and shown again: nothing there is hovered any more, and the tip
// is not back over the list.
TEST_F(WorkbenchLayout, APutAwayWorkbenchForgetsWhatThePointerRestedOn)
{
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    launched->store()->showPage(WorkbenchPage::sessions);
    QQuickItem* head = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (head = namedItem(window()->contentItem(), u"head"_s, true)); }, 10000));
    ASSERT_TRUE(settled());
    // The offscreen platform reports no hover effects; the desktop's pointer does.
    head->setProperty("hoverEnabled", true);
    const QPointF over = head->mapToScene(QPointF(head->width() / 2, head->height() / 2));
    QMouseEvent move(QEvent::MouseMove, over, window()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &move);
    const auto tipShown = [&] {
        const QList<QObject*> tips = head->findChildren<QObject*>();
        return std::any_of(tips.begin(), tips.end(), [](const QObject* object) {
            return object->inherits("QQuickToolTip") && object->property("opened").toBool();
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(tipShown, 5000));

    window()->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !head->property("hovered").toBool(); }, 5000));
    window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    EXPECT_FALSE(head->property("hovered").toBool());
    EXPECT_FALSE(QTest::qWaitFor(tipShown, 1000));
}

} // namespace
} // namespace ferrolune::test::workbenchLayoutTest
