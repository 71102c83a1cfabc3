#include "WorkbenchWindowFixture.h"
#include "app/panel/PanelPagesModel.h"
#include "app/shell/CompactPanelHost.h"
#include "app/shell/FerrolunePanel.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/store/FerroluneStore.h"
#include "app/store/WorkbenchPage.h"
#include "app/workbench/WorkbenchModel.h"
#include "core/demo/DemoFixtures.h"
#include "core/json/JsonEnum.h"
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneReversePattern.h"
#include "core/localization/LuneTemplate.h"
#include "hooksupport/Instant.h"

#include <QDir>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <functional>

namespace ferrolune::test {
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
            built.data = demoTexts();
            built.chineseOnly = keys - english - built.data;
            built.englishOnly = english - keys - built.data;
            return built;
        }();
        return texts;
    }

    // Whether `text` is a catalogue text of the language other than `shown`.
    bool isStale(const QString& text, LuneLanguage shown) const
    {
        const bool english = shown == LuneLanguage::english;
        if ((english ? chineseOnly : englishOnly).contains(text))
            return true;
        if (data.contains(text))
            return false;
        const QList<LuneReversePattern>& patterns = english ? chinesePatterns : englishPatterns;
        return std::any_of(patterns.cbegin(), patterns.cend(), [&text](const LuneReversePattern& pattern) {
            return pattern.regex.match(text).hasMatch();
        });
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

// Every shown text under `item` that is a catalogue text of the language not shown.
void collectStale(QQuickItem* item, LuneLanguage shown, const QString& where, QStringList& found)
{
    if (!item->isVisible() || item->opacity() < 0.01)
        return;
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString();
        if (CatalogueTexts::shared().isStale(text, shown))
            found << where + u": «"_s + text + u"» is in the other language"_s;
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectStale(child, shown, where, found);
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
    LanguageSwitchReplay() { withPanel = true; }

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

    // Both windows laid out, every shown catalogue text in `language`, and no quota window's name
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
                collectCut(panelContent(), where + u" (panel)"_s, stale);
                return stale.isEmpty();
            },
            5000);
        if (!current && stale.isEmpty())
            stale << where + u": the windows never settled"_s;
        return stale;
    }
};

// The language switched back and forth with each workbench page behind and each of the top
// panel's pages open: no item a layout holds is destroyed, no QML warning is printed,
// and every catalogue text either window shows follows every switch.
TEST_F(LanguageSwitchReplay, EveryPageAndPanelPageFollowsEverySwitch)
{
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    // A terminal workspace, so that page lists a row through the switches.
    ASSERT_TRUE(views.save(LuneSavedView{QUuid::createUuid(),
                                         u"build"_s,
                                         {LuneSavedPane{QUuid::createUuid(), QDir::homePath(), u"make"_s}},
                                         std::nullopt}));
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
    const std::vector<std::pair<QString, std::function<void()>>> scenes{
        {u"sessions"_s, page(WorkbenchPage::sessions)},
        {u"usage"_s, page(WorkbenchPage::usage)},
        {u"continuity"_s, page(WorkbenchPage::continuity)},
        {u"connections"_s, utility(WorkbenchUtilityPage::connections)},
        {u"getting started"_s, utility(WorkbenchUtilityPage::gettingStarted)},
        {u"popout"_s, feature(u"popout"_s)},
        {u"routes"_s, feature(u"routes"_s)},
        {u"actions"_s, feature(u"actions"_s)},
        {u"views"_s, feature(u"views"_s)},
        {u"views with the preview open"_s, preview},
        {u"servers"_s, feature(u"servers"_s)},
        {u"kanban"_s, feature(u"kanban"_s)},
    };
    // The demo runs two tasks at once, so the sessions page shows their cards.
    const std::vector<std::pair<WorkbenchPage, QString>> panelPages{
        {WorkbenchPage::usage, u"usage"_s},
        {WorkbenchPage::sessions, u"concurrent"_s},
        {WorkbenchPage::continuity, u"continuity"_s}};

    int switches = 0;
    for (const auto& [name, show] : scenes) {
        ASSERT_NO_FATAL_FAILURE(show()) << name.toStdString();
        ASSERT_TRUE(settled()) << name.toStdString();
        for (const auto& [dockPage, panelPage] : panelPages) {
            ASSERT_TRUE(showPanelPage(dockPage, panelPage)) << panelPage.toStdString();
            ASSERT_TRUE(afterSwitch(LuneLocalization::shared().selection(), name).isEmpty());
            // Each pair of page and panel page sees three switches each way.
            for (int round = 0; round < 3; ++round) {
                for (const LuneLanguage language : {LuneLanguage::english, LuneLanguage::simplifiedChinese}) {
                    const QString where = u"switch %1 to %2, %3 behind, panel's %4"_s.arg(++switches)
                                              .arg(rawValueString(language), name, panelPage);
                    QList<LaidOut> laidOut;
                    collectLaidOut(window()->contentItem(), laidOut);
                    collectLaidOut(panelContent(), laidOut);
                    qmlWarnings->setScene(where);
                    LuneLocalization::shared().setSelection(language);
                    const QStringList stale = afterSwitch(language, where);
                    ASSERT_TRUE(stale.isEmpty()) << stale.join(u'\n').toStdString();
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
    }
}

} // namespace
} // namespace ferrolune::test
