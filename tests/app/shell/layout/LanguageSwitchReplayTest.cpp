#include "WorkbenchWindowFixture.h"
#include "app/panel/PanelPagesModel.h"
#include "app/shell/CompactPanelHost.h"
#include "app/shell/FerrolunePanel.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/store/FerroluneStore.h"
#include "app/store/WorkbenchPage.h"
#include "app/workbench/WorkbenchModel.h"
#include "core/json/JsonEnum.h"
#include "core/localization/LuneEnglishCatalog.h"

#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <functional>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

// The texts of the catalogue that belong to one language only: a shown text among the other
// language's is one that missed the switch.
struct CatalogueTexts
{
    QSet<QString> chineseOnly;
    QSet<QString> englishOnly;

    static const CatalogueTexts& shared()
    {
        static const CatalogueTexts texts = [] {
            QSet<QString> keys;
            QSet<QString> english;
            for (const LuneEnglishCatalog::Row& row : LuneEnglishCatalog::rows()) {
                keys << row.key;
                english << row.english;
            }
            return CatalogueTexts{keys - english, english - keys};
        }();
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
        const CatalogueTexts& catalogue = CatalogueTexts::shared();
        const QSet<QString>& other =
            shown == LuneLanguage::english ? catalogue.chineseOnly : catalogue.englishOnly;
        if (other.contains(text))
            found << where + u": «"_s + text + u"» is in the other language"_s;
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectStale(child, shown, where, found);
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

    // Both windows laid out, and every shown catalogue text in `language`.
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
                return stale.isEmpty();
            },
            5000);
        if (!current && stale.isEmpty())
            stale << where + u": the windows never settled"_s;
        return stale;
    }
};

// The language switched back and forth with each workbench page behind and each of the top
// panel's pages open: nothing the switch rebuilds is left in a layout, no QML warning is printed,
// and every catalogue text either window shows follows every switch.
// Disabled until the demo sessions follow a switch: their titles keep the language they were
// made in, and the check cannot yet tell them from the interface's own texts.
TEST_F(LanguageSwitchReplay, DISABLED_EveryPageAndPanelPageFollowsEverySwitch)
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
        {u"servers"_s, feature(u"servers"_s)},
        {u"kanban"_s, feature(u"kanban"_s)},
    };
    const std::vector<std::pair<WorkbenchPage, QString>> panelPages{
        {WorkbenchPage::usage, u"usage"_s},
        {WorkbenchPage::sessions, u"sessions"_s},
        {WorkbenchPage::continuity, u"continuity"_s}};

    int switches = 0;
    for (const auto& [name, show] : scenes) {
        show();
        ASSERT_TRUE(settled()) << name.toStdString();
        for (const auto& [dockPage, panelPage] : panelPages) {
            ASSERT_TRUE(showPanelPage(dockPage, panelPage)) << panelPage.toStdString();
            // Each pair of page and panel page sees a switch each way.
            for (const LuneLanguage language : {LuneLanguage::english, LuneLanguage::simplifiedChinese}) {
                const QString where = u"switch %1 to %2, %3 behind, panel's %4"_s.arg(++switches)
                                          .arg(rawValueString(language), name, panelPage);
                qmlWarnings->setScene(where);
                LuneLocalization::shared().setSelection(language);
                const QStringList stale = afterSwitch(language, where);
                ASSERT_TRUE(stale.isEmpty()) << stale.join(u'\n').toStdString();
            }
        }
    }
}

} // namespace
} // namespace ferrolune::test
