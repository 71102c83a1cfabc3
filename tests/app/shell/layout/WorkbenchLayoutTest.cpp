#include "WorkbenchWindowFixture.h"
#include "app/connections/ConnectionsPageTexts.h"
#include "app/settings/SettingsWindowModel.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/store/CodexConnection.h"
#include "app/store/FerroluneStore.h"
#include "app/workbench/WorkbenchModel.h"
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneL.h"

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
    explicit LayoutWalk(QString where) : m_where(std::move(where)) {}

    QStringList findings(QQuickItem* root)
    {
        const QRectF all = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
        walk(root,
             {Limit{all.left(), all.right(), u"window"_s}, Limit{all.top(), all.bottom(), u"window"_s}});
        return m_findings;
    }

    // A drawn box with something in it: a rounded rectangle holding items, a pop-up's frame, the
    // page area.
    static bool isBox(QQuickItem* item)
    {
        if (item->objectName() == u"pageArea"_s || item->inherits("QQuickPopupItem"))
            return true;
        return item->inherits("QQuickRectangle") && item->property("radius").toDouble() >= 4 &&
               !item->childItems().isEmpty();
    }

    static QString describe(QQuickItem* item)
    {
        QString name = QString::fromLatin1(item->metaObject()->className()).section(u"_QML"_s, 0, 0);
        if (!item->objectName().isEmpty())
            name += u" \""_s + item->objectName() + u'"';
        const QString text = item->property("text").toString();
        if (!text.isEmpty())
            name += u" «"_s + text.left(60) + u'»';
        return name;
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
            else if (isCatalogueLabel(text))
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

// Cards a scroll view's bar lies over: the bar hides their right edge and what is there.
QStringList cardsUnderBars(QQuickItem* root, const QString& where)
{
    QStringList findings;
    const std::function<void(QQuickItem*, const QRectF&, const QRectF&)> cards =
        [&](QQuickItem* item, const QRectF& bar, const QRectF& shown) {
            if (!item->isVisible() || item->inherits("QQuickScrollBar"))
                return;
            if (LayoutWalk::isBox(item) && sceneRect(item).intersected(shown).intersects(bar))
                findings << where + u": "_s + LayoutWalk::describe(item) + u" in "_s +
                                LayoutWalk::describe(item->parentItem()) + u" lies under its scroll bar"_s;
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children)
                cards(child, bar, shown);
        };
    const std::function<void(QQuickItem*)> views = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        const QList<QQuickItem*> children = item->childItems();
        if (item->inherits("QQuickScrollView")) {
            for (QQuickItem* bar : children) {
                if (bar->inherits("QQuickScrollBar") && bar->isVisible() &&
                    bar->property("orientation").toInt() == Qt::Vertical)
                    cards(item, sceneRect(bar), sceneRect(item));
            }
        }
        for (QQuickItem* child : children)
            views(child);
    };
    views(root);
    return findings;
}

// The workbench window at its minimum size.
class WorkbenchLayout : public WorkbenchWindowFixture
{};

TEST_F(WorkbenchLayout, NothingIsCutOrLeavesItsCardAtTheMinimumSizeInEitherLanguage)
{
    // Kimi Code's folder: its card shows as found, with more lines than a card not found.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(temporary.file("home/.kimi"))));
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    window()->resize(window()->minimumSize());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->size() == window()->minimumSize(); }, 5000));
    FerroluneStore& store = *launched->store();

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
        {u"sessions"_s, [&] { return showPage(WorkbenchPage::sessions); }},
        {u"usage"_s, [&] { return showPage(WorkbenchPage::usage); }},
        {u"continuity"_s, [&] { return showPage(WorkbenchPage::continuity); }},
        {u"connections: all agents, import formats"_s, connections, closeMenu},
        {u"getting started"_s, guideStep(0)},
        {u"getting started: connect agents"_s, guideStep(1), [&] { guideStep(0)(); }},
        {u"getting started: start using"_s, guideStep(2), [&] { guideStep(0)(); }},
        {u"actions: command editor"_s, onPage(feature(u"actions"_s), "add()"),
         [onPage, feature] { onPage(feature(u"actions"_s), "cancelEditor()")(); }},
        {u"views: workspace editor"_s, onPage(feature(u"views"_s), "add()"),
         [onPage, feature] { onPage(feature(u"views"_s), "cancelEditor()")(); }},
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
            ASSERT_TRUE(scene.show() && settled()) << name.toStdString() << " " << scene.name.toStdString();
            ASSERT_EQ(namedItem(window()->contentItem(), u"settingsEntry"_s)->property("text").toString(),
                      settingsTitle)
                << name.toStdString() << " " << scene.name.toStdString();
            findings << LayoutWalk(name + u" "_s + scene.name).findings(window()->contentItem());
            findings << hiddenSidebarEntries(window()->contentItem(), name + u" "_s + scene.name);
            findings << cardsUnderBars(window()->contentItem(), name + u" "_s + scene.name);
            if (qEnvironmentVariableIsSet("VISUAL_SHOTS"))
                window()->grabWindow().save(
                    qEnvironmentVariable("VISUAL_SHOTS") + u"/"_s + name + u"-"_s +
                    QString(scene.name).replace(u' ', u'_').remove(u':').remove(u',') + u".png"_s);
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
