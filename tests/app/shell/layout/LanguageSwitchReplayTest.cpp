#include "RowsOutsideLayouts.h"
#include "WorkbenchWindowFixture.h"
#include "app/continuity/ContinuityPage.h"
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
#include "core/demo/DemoFixtures.h"
#include "core/json/JsonEnum.h"
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneLanguage.h"
#include "core/localization/LuneReversePattern.h"
#include "core/localization/LuneTemplate.h"
#include "hooksupport/Instant.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>

namespace ferrolune::test::languageSwitchReplayTest {
namespace {

using namespace Qt::StringLiterals;

// The texts of the catalogue that belong to one language only: a shown text among the other
// language's is one that missed the switch. A text with values filled in ("剩余 {0}%") is found
// by its template's literal parts. The demo's own content (titles, steps, records) is data
// written once in the language of its day, not interface text, and is left out.
struct CatalogueTexts
{
    QSet<QString> chineseOnly;
    QSet<QString> englishOnly;
    QList<LuneReversePattern> chinesePatterns;
    QList<LuneReversePattern> englishPatterns;
    QSet<QString> data;
    // The same, longest first: a name within a title ("数据仓库迁移" in "数据仓库迁移的口径核对")
    // goes with the title, not before it.
    QStringList dataLongestFirst;
    // Texts the same in both languages: the catalogue's own, and the languages' native names.
    QSet<QString> either;
    // Every English text of the catalogue, some with Chinese in them on purpose.
    QSet<QString> englishTexts;

    static const CatalogueTexts& shared()
    {
        static const CatalogueTexts texts = [] {
            CatalogueTexts built;
            QSet<QString> keys;
            QSet<QString> english;
            for (const LuneEnglishCatalog::Row& row : LuneEnglishCatalog::rows()) {
                keys << row.key;
                english << row.english;
                // A template whose literal parts read the same in both languages tells no
                // language apart; one side with fewer than two letters outside its
                // placeholders ("{0} 项") yields no pattern and would match almost anything.
                if (!row.key.contains(LuneTemplate::placeholder()) ||
                    literalParts(row.key) == literalParts(row.english))
                    continue;
                if (const auto chinese = LuneReversePattern::build(row.key, row.key))
                    built.chinesePatterns << *chinese;
                if (const auto translated = LuneReversePattern::build(row.key, row.english))
                    built.englishPatterns << *translated;
            }
            built.data = demoTexts() + RealisticHome::texts();
            built.dataLongestFirst = QStringList(built.data.cbegin(), built.data.cend());
            std::sort(built.dataLongestFirst.begin(), built.dataLongestFirst.end(),
                      [](const QString& one, const QString& other) { return one.size() > other.size(); });
            built.either = keys & english;
            built.englishTexts = english;
            for (const LuneLanguage language : {LuneLanguage::system, LuneLanguage::simplifiedChinese})
                built.either << nativeName(language);
            // The language picker is named in both languages, for one who reads only the other.
            built.either << u"Language / 语言"_s;
            built.chineseOnly = keys - english - built.data;
            built.englishOnly = english - keys - built.data;
            return built;
        }();
        return texts;
    }

    // Whether `text` is a catalogue text of the language other than `shown`, or, in English, a
    // Chinese text other than the demo's content (an interface text joined to a name, say).
    bool isStale(const QString& text, LuneLanguage shown) const
    {
        const bool english = shown == LuneLanguage::english;
        if ((english ? chineseOnly : englishOnly).contains(text))
            return true;
        if (data.contains(text) || either.contains(text))
            return false;
        if (english && hasHan(text))
            return !englishTexts.contains(text) && hasHan(withoutData(text));
        const QList<LuneReversePattern>& patterns = english ? chinesePatterns : englishPatterns;
        return std::any_of(patterns.cbegin(), patterns.cend(), [&text](const LuneReversePattern& pattern) {
            return pattern.regex.match(text).hasMatch();
        });
    }

    // `text` without the demo's content it holds, as a row's accessible name joins a title to
    // its state.
    QString withoutData(QString text) const
    {
        for (const QString& content : dataLongestFirst) {
            if (!content.isEmpty())
                text.remove(content);
        }
        return text;
    }

    static bool hasHan(const QString& text)
    {
        return std::any_of(text.cbegin(), text.cend(),
                           [](QChar c) { return c.script() == QChar::Script_Han; });
    }

    static QString literalParts(QString text)
    {
        return text.remove(LuneTemplate::placeholder()).simplified();
    }

    // Every text the demo content holds, in both languages.
    static QSet<QString> demoTexts()
    {
        LuneLocalization& localization = LuneLocalization::shared();
        const LuneLanguage selected = localization.selection();
        QSet<QString> texts;
        for (const LuneLanguage language : {LuneLanguage::simplifiedChinese, LuneLanguage::english}) {
            localization.setSelection(language);
            const Instant now = currentInstant();
            for (const AgentSession& session : DemoFixtures::sessions(now)) {
                texts << session.title << session.projectName << session.summary
                      << session.nextStep.value_or(QString());
                for (const PlanStep& step : session.steps)
                    texts << step.title;
                for (const ConversationMessage& message : session.messages)
                    texts << message.text;
                for (const SessionArtifact& artifact : session.artifacts)
                    texts << artifact.name << artifact.detail;
            }
            for (const ContinuityRecord& record : DemoFixtures::records(now)) {
                texts << record.title << record.goal << record.lastProgress;
                texts.unite(QSet<QString>(record.decisions.cbegin(), record.decisions.cend()));
                texts.unite(QSet<QString>(record.pendingItems.cbegin(), record.pendingItems.cend()));
            }
            for (const UsageSnapshot& usage : DemoFixtures::usage(now))
                texts << usage.accountLabel;
        }
        localization.setSelection(selected);
        return texts;
    }
};

// A text a person meets, and how: shown, read out as an item's accessible name, or in a tool tip.
struct MetText
{
    const char* kind;
    QString text;

    bool operator==(const MetText& other) const
    {
        return text == other.text && qstrcmp(kind, other.kind) == 0;
    }
    QString line() const { return QString::fromLatin1(kind) + u" «"_s + text + u'»'; }
};

// Every text under `item` a person meets: the texts shown, the accessible names of the items
// shown, and every tool tip, its owner shown or not (a hidden one shows as soon as its owner
// does, as an agent's missing icon does).
void collectTexts(const QQuickItem* item, QList<MetText>& found, bool shown = true)
{
    shown = shown && item->isVisible() && item->opacity() >= 0.01;
    const auto add = [&found](const char* kind, const QString& text) {
        if (!text.isEmpty())
            found.append({kind, text});
    };
    if (shown && item->inherits("QQuickText"))
        add("text", item->property("text").toString());
    // Attached objects and the tool tips declared in an item are its QObject children.
    const QObjectList& objects = item->children();
    for (const QObject* object : objects) {
        if (shown && object->inherits("QQuickAccessibleAttached"))
            add("accessible name", object->property("name").toString());
        else if (object->inherits("QQuickToolTip") || object->inherits("QQuickToolTipAttached"))
            add("tool tip", object->property("text").toString());
    }
    const QList<QQuickItem*> children = item->childItems();
    for (const QQuickItem* child : children)
        collectTexts(child, found, shown);
}

// Every text under `item` that a person meets in the language not shown.
void collectStale(const QQuickItem* item, LuneLanguage shown, const QString& where, QStringList& found)
{
    QList<MetText> texts;
    collectTexts(item, texts);
    for (const MetText& met : std::as_const(texts)) {
        if (CatalogueTexts::shared().isStale(met.text, shown))
            found << where + u": "_s + met.line() + u" is in the other language"_s;
    }
}

// What `switched` holds that `fresh` does not, and the other way round, as lines of a report.
QStringList differences(QList<MetText> switched, const QList<MetText>& fresh)
{
    QStringList lines;
    for (const MetText& met : fresh) {
        if (!switched.removeOne(met))
            lines << u"  only when built afresh: "_s + met.line();
    }
    for (const MetText& met : std::as_const(switched))
        lines << u"  only after the switch: "_s + met.line();
    return lines;
}

// Every shown quota window name under `item` cut short: its layout leaves it up to almost half
// the row, which holds each window's name in either language, so a cut one kept the width of the
// text it showed before the switch.
void collectCut(QQuickItem* item, const QString& where, QStringList& found)
{
    if (!item->isVisible())
        return;
    if (item->objectName() == u"windowLabel"_s && item->property("truncated").toBool())
        found << where + u": «"_s + item->property("text").toString() + u"» is cut short"_s;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectCut(child, where, found);
}

// An item a layout arranges, with that layout.
struct LaidOut
{
    QPointer<QQuickItem> item;
    QPointer<QQuickItem> layout;
    QString description;
};

// Every item that a layout arranges under `item`, named for a report. A switch changes texts in
// place, so an item whose layout outlives the switch must outlive it too: one destroyed while a
// layout still holds it is what Qt 6.4's layouts read after it is freed. An item that goes with
// its whole layout (a list view's row) is no such case.
void collectLaidOut(QQuickItem* item, QList<LaidOut>& found)
{
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (item->inherits("QQuickLayout"))
            found.append({child, item,
                          QString::fromUtf8(child->metaObject()->className()) + u" «"_s +
                              child->objectName() + u"» in "_s +
                              QString::fromUtf8(item->metaObject()->className())});
        collectLaidOut(child, found);
    }
}

// The application with its top panel opened beside the workbench window.
class LanguageSwitchReplay : public WorkbenchWindowFixture
{
protected:
    LanguageSwitchReplay()
    {
        withPanel = true;
        withRealisticHome = true;
    }

    QQuickItem* panelContent() const { return panel->panel()->contentItem(); }

    // Chooses the opened panel's page by its dock button, as a click does, and waits until the
    // panel shows `kind`.
    bool showPanelPage(WorkbenchPage page, const QString& kind)
    {
        QQuickItem* button = namedItem(panelContent(), u"dock-"_s + rawValue(page));
        if (!button || !QMetaObject::invokeMethod(button, "clicked"))
            return false;
        return QTest::qWaitFor(
            [&] {
                const auto models = panelContent()->findChildren<PanelPagesModel*>();
                return !models.isEmpty() && models.constFirst()->kind() == kind;
            },
            5000);
    }

    // Opens the settings sheet on `page` and waits until it shows it: the agents page with its
    // cards, or its empty state, once the scan is over.
    void showSettings(FerroluneStore& store, const QString& page)
    {
        store.setShowSettings(true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return settingsModel() != nullptr; }, 10000));
        settingsModel()->choosePage(page);
        if (page == u"agents"_s) {
            ASSERT_TRUE(QTest::qWaitFor(
                [this] {
                    QQuickItem* sheet = namedItem(window()->contentItem(), u"contentPanel"_s, true);
                    return sheet && namedItem(sheet, u"headerCard"_s, true) &&
                           (namedItem(sheet, u"sourceGrid"_s, true) ||
                            namedItem(sheet, u"emptyState"_s, true));
                },
                10000));
        }
        ASSERT_TRUE(settled());
    }

    // The settings sheet shown over the page area, or null.
    QQuickItem* settingsSheet() const
    {
        QQuickItem* item = namedItem(window()->contentItem(), u"contentPanel"_s, true);
        while (item && !item->property("settingsWindow").value<QObject*>())
            item = item->parentItem();
        return item;
    }

    // What the settings sheet on `page` holds after a switch against the sheet with the page
    // built afresh in the language it switched to: a binding that missed the switch shows only in
    // the first, whatever its text.
    QStringList settingsAfresh(FerroluneStore& store, const QString& page, const QString& where)
    {
        const QQuickItem* shown = settingsSheet();
        if (!shown)
            return {where + u": no settings sheet is shown"_s};
        QList<MetText> switched;
        collectTexts(shown, switched);
        // Another page in between: the sheet loads the page's file again.
        showSettings(store, page == u"options"_s ? u"about"_s : u"options"_s);
        showSettings(store, page);
        if (::testing::Test::HasFatalFailure())
            return {where + u": the settings page never loaded again"_s};
        // The diagnostics page checks again when it is built and says at what minute, which may
        // turn in between: the sheets are compared without their digits.
        const auto digitless = [](QList<MetText> texts) {
            for (MetText& met : texts)
                met.text.removeIf([](QChar character) { return character.isDigit(); });
            return texts;
        };
        QStringList lines;
        if (!QTest::qWaitFor(
                [&] {
                    QList<MetText> fresh;
                    if (QQuickItem* sheet = settingsSheet())
                        collectTexts(sheet, fresh);
                    lines = differences(digitless(switched), digitless(fresh));
                    return lines.isEmpty();
                },
                5000))
            lines.prepend(where + u": the settings sheet differs from one built afresh"_s);
        return lines;
    }

    // Every Repeater of the workbench, the panel and the pop-outs whose rows a layout holds.
    QStringList rowsInLayoutsOfEveryWindow(const QString& where) const
    {
        QStringList found = rowsInLayouts(window()->contentItem(), where + u" (workbench)"_s);
        found << rowsInLayouts(panelContent(), where + u" (panel)"_s);
        for (QWindow* shown : popouts->windows()) {
            if (auto* popout = qobject_cast<QQuickWindow*>(shown))
                found << rowsInLayouts(popout->contentItem(), where + u" (pop-out)"_s);
        }
        return found;
    }

    // Both windows laid out, every text a person meets in `language`, and no quota window's name
    // cut short.
    QStringList afterSwitch(LuneLanguage language, const QString& where)
    {
        QStringList stale;
        const bool current = QTest::qWaitFor(
            [&] {
                stale.clear();
                if (!QQuickTest::qWaitForPolish(window(), 0) ||
                    !QQuickTest::qWaitForPolish(panel->panel(), 0))
                    return false;
                collectStale(window()->contentItem(), language, where + u" (workbench)"_s, stale);
                collectStale(panelContent(), language, where + u" (panel)"_s, stale);
                for (QWindow* shown : popouts->windows()) {
                    if (auto* popout = qobject_cast<QQuickWindow*>(shown))
                        collectStale(popout->contentItem(), language, where + u" (pop-out)"_s, stale);
                }
                collectCut(panelContent(), where + u" (panel)"_s, stale);
                return stale.isEmpty();
            },
            5000);
        if (!current && stale.isEmpty())
            stale << where + u": the windows never settled"_s;
        return stale;
    }
};

// Over a person's home, the language switched back and forth with each workbench page, each of
// its tabs, details, sheets and dialogs and each settings page behind, each of the top panel's
// pages open and a pop-out conversation beside: no item a layout holds is destroyed, no
// Repeater's rows are a layout's before or after a switch, no QML warning is printed, every text
// the windows show, read out or hold in a tool tip follows every switch, and each settings page
// then holds what it holds when built afresh. Each switch is named on the output before it
// happens, so a crash names its scene.
TEST_F(LanguageSwitchReplay, EveryPageAndPanelPageFollowsEverySwitch)
{
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    FerroluneStore& store = *launched->store();
    panel->positionAndOrderFront();
    panel->performCompactToggle();
    ASSERT_EQ(panel->phase(), CompactPanelInterface::Phase::expanded);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return namedItem(panelContent(), u"dock-"_s + rawValue(WorkbenchPage::usage)) != nullptr; },
        10000));

    const auto feature = [this](const QString& name) {
        return [this, name] { model()->chooseFeature(name); };
    };
    const auto page = [&store](WorkbenchPage shown) { return [&store, shown] { store.showPage(shown); }; };
    const auto utility = [&store](WorkbenchUtilityPage shown) {
        return [&store, shown] { store.setUtilityPage(shown); };
    };
    // The terminal workspaces page with the saved workspace's preview sheet open over it.
    const auto preview = [this] {
        model()->chooseFeature(u"views"_s);
        QObject* workspaces = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (workspaces = pageObject("preview(int)")) != nullptr; }, 10000));
        ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "preview", Q_ARG(int, 0)));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return namedItem(window()->contentItem(), u"openInTerminal"_s, true) != nullptr; },
            10000));
    };
    // The continuity page on the tab `filter`, its first record shown when it lists one, or the
    // idle project's recent conversations on the idle tab.
    const auto continuityTab = [this, &store](const QString& filter) {
        return [this, &store, filter] {
            store.showPage(WorkbenchPage::continuity);
            ASSERT_TRUE(callPage("chooseFilter(QString)", filter));
            if (filter == ContinuityPage::filterOptions().constFirst()) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [this] {
                        return namedItem(window()->contentItem(), u"idleSessionRow"_s, true) != nullptr;
                    },
                    10000))
                    << "the idle project shows no recent conversation";
                return;
            }
            QObject* continuity = pageObject("selectRecord(QString)");
            ASSERT_NE(continuity, nullptr);
            const auto* records = continuity->property("records").value<QAbstractItemModel*>();
            if (records && records->rowCount() > 0) {
                const QString id = records->index(0, 0).data(records->roleNames().key("recordId")).toString();
                ASSERT_TRUE(callPage("selectRecord(QString)", id));
            }
        };
    };
    // The continuity page with a sheet of its first record open over it.
    const auto recordSheet = [this](const char* method) {
        return [this, method] {
            const std::optional<QString> record = showFirstRecord();
            ASSERT_TRUE(record);
            ASSERT_TRUE(callPage(method, *record));
        };
    };
    const auto closeRecordSheets = [this] {
        callPage("editRecord(QString)", u""_s);
        callPage("scheduleRecord(QString)", u""_s);
        callPage("chooseFilter(QString)", ContinuityPage::filterOptions().constFirst());
    };
    struct Scene
    {
        QString name;
        std::function<void()> show;
        // The settings page shown, whose sheet is compared with one built afresh.
        QString settingsPage;
        // A state within a page: one switch each way beside one panel page.
        bool once = false;
        std::function<void()> hide = [] {};
    };
    const auto settingsScene = [this, &store](const QString& shown) {
        return Scene{u"settings: "_s + shown, [this, &store, shown] { showSettings(store, shown); }, shown};
    };
    const auto closeSettings = [&store] { store.setShowSettings(false); };
    std::vector<Scene> scenes{
        {u"sessions"_s, page(WorkbenchPage::sessions), {}},
        {u"usage"_s, page(WorkbenchPage::usage), {}},
        // The page opens on its idle tab, showing the idle project and its recent conversations.
        {u"continuity: idle tab, a project with recent conversations"_s,
         continuityTab(ContinuityPage::filterOptions().constFirst()),
         {}},
        {u"continuity: record editor"_s, recordSheet("editRecord(QString)"), {}, true, closeRecordSheets},
        {u"continuity: reminder calendar"_s,
         recordSheet("scheduleRecord(QString)"),
         {},
         true,
         closeRecordSheets},
        {u"usage: trend"_s,
         [&] {
             store.showPage(WorkbenchPage::usage);
             ASSERT_TRUE(settled());
             QObject* usage = pageObject("pressCodex()");
             ASSERT_NE(usage, nullptr);
             usage->setProperty("page", u"trend"_s);
         },
         {},
         true,
         [this] {
             if (QObject* usage = pageObject("pressCodex()"))
                 usage->setProperty("page", u"quota"_s);
         }},
        {u"sessions: a row expanded"_s,
         [&] {
             store.showPage(WorkbenchPage::sessions);
             const std::optional<AgentSession> hooked = listed(u"Fix the flaky pop-out search test"_s);
             ASSERT_TRUE(hooked);
             ASSERT_TRUE(callPage("toggle(QString)", hooked->id));
         },
         {},
         true},
        {u"actions: command editor"_s,
         [&] {
             model()->chooseFeature(u"actions"_s);
             ASSERT_TRUE(callPage("add()"));
         },
         {},
         true,
         [this] { callPage("cancelEditor()"); }},
        // A saved workspace of three panes in the editor.
        {u"views: workspace editor"_s,
         [&] {
             model()->chooseFeature(u"views"_s);
             QObject* workspaces = nullptr;
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return (workspaces = pageObject("edit(int)")) != nullptr; }, 10000));
             ASSERT_TRUE(QMetaObject::invokeMethod(workspaces, "edit", Q_ARG(int, 0)));
         },
         {},
         true,
         [this] { callPage("cancelEditor()"); }},
        {u"connections"_s, utility(WorkbenchUtilityPage::connections), {}},
        {u"getting started"_s, utility(WorkbenchUtilityPage::gettingStarted), {}},
        {u"views with the preview open"_s, preview, {}},
        settingsScene(u"options"_s),
        settingsScene(u"shortcuts"_s),
        settingsScene(u"advanced"_s),
        settingsScene(u"style"_s),
        settingsScene(u"notch"_s),
        settingsScene(u"displays"_s),
        settingsScene(u"agents"_s),
        settingsScene(u"usage"_s),
        settingsScene(u"notifications"_s),
        settingsScene(u"doctor"_s),
        settingsScene(u"about"_s),
    };
    // Every feature page, after the main and utility pages.
    std::vector<Scene> features;
    for (const QString& name : featurePages())
        features.push_back({name, feature(name), {}});
    const auto guide = std::find_if(scenes.begin(), scenes.end(),
                                    [](const Scene& scene) { return scene.name == u"getting started"_s; });
    scenes.insert(guide + 1, features.begin(), features.end());
    // Every other tab of the continuity page, with its first record shown.
    for (const QString& filter : ContinuityPage::filterOptions().mid(1))
        scenes.insert(
            scenes.begin() + 3,
            Scene{u"continuity: tab "_s + filter, continuityTab(filter), {}, true, closeRecordSheets});
    // The views page's preview is a sheet like the others.
    for (Scene& scene : scenes) {
        if (scene.name == u"views with the preview open"_s)
            scene.hide = [this] { callPage("cancelPreview()"); };
        if (!scene.settingsPage.isEmpty())
            scene.hide = closeSettings;
    }
    // No task of the home runs, so the sessions page lists its sessions.
    const std::vector<std::pair<WorkbenchPage, QString>> panelPages{
        {WorkbenchPage::usage, u"usage"_s},
        {WorkbenchPage::sessions, u"sessions"_s},
        {WorkbenchPage::continuity, u"continuity"_s}};

    int switches = 0;
    // Repeaters whose rows a layout holds, before and after each switch.
    QStringList rows;
    for (const auto& [name, show, settingsPage, once, hide] : scenes) {
        ASSERT_NO_FATAL_FAILURE(show()) << name.toStdString();
        ASSERT_TRUE(settled()) << name.toStdString();
        // The panel's pages and the repeats already met every workbench page: a settings page or
        // a state within a page needs one switch each way beside one of them.
        const bool inSettings = !settingsPage.isEmpty() || once;
        for (const auto& [dockPage, panelPage] :
             std::span(panelPages).first(inSettings ? 1 : panelPages.size())) {
            ASSERT_TRUE(showPanelPage(dockPage, panelPage)) << panelPage.toStdString();
            ASSERT_TRUE(afterSwitch(LuneLocalization::shared().selection(), name).isEmpty());
            // Each pair of workbench page and panel page sees three switches each way.
            for (int round = 0; round < (inSettings ? 1 : 3); ++round) {
                for (const LuneLanguage language : {LuneLanguage::english, LuneLanguage::simplifiedChinese}) {
                    const QString where = u"switch %1 to %2, %3 behind, panel's %4"_s.arg(++switches)
                                              .arg(rawValueString(language), name, panelPage);
                    rows << rowsInLayoutsOfEveryWindow(name + u", panel's "_s + panelPage);
                    QList<LaidOut> laidOut;
                    collectLaidOut(window()->contentItem(), laidOut);
                    collectLaidOut(panelContent(), laidOut);
                    qmlWarnings->setScene(where);
                    std::printf("[ switch   ] %s\n", qPrintable(where));
                    std::fflush(stdout);
                    LuneLocalization::shared().setSelection(language);
                    const QStringList stale = afterSwitch(language, where);
                    ASSERT_TRUE(stale.isEmpty()) << stale.join(u'\n').toStdString();
                    rows << rowsInLayoutsOfEveryWindow(name + u", panel's "_s + panelPage);
                    if (!settingsPage.isEmpty()) {
                        const QStringList afresh = settingsAfresh(store, settingsPage, where);
                        ASSERT_TRUE(afresh.isEmpty()) << afresh.join(u'\n').toStdString();
                    }
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    QStringList destroyed;
                    for (const LaidOut& laid : std::as_const(laidOut)) {
                        if (laid.item.isNull() && !laid.layout.isNull())
                            destroyed << laid.description;
                    }
                    EXPECT_TRUE(destroyed.isEmpty()) << where.toStdString() << " destroyed:\n"
                                                     << destroyed.join(u'\n').toStdString();
                }
            }
        }
        hide();
    }
    rows.removeDuplicates();
    EXPECT_TRUE(rows.isEmpty()) << rows.size() << " Repeaters repeat their rows into a layout:\n"
                                << rows.join(u'\n').toStdString();
}

} // namespace
} // namespace ferrolune::test::languageSwitchReplayTest
