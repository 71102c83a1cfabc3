/*
 * Pins down which pages the dock offers for a set of enabled features, how wide its buttons and
 * bar become, and how the buttons are named. The functions are called directly on PanelDock,
 * without a panel or a store.
 */
#include "app/panel/PanelDock.h"

#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/OffscreenScene.h"

#include <gtest/gtest.h>

namespace panelDockTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

TEST(PanelDockTest, PagesAndWidthFollowTheEnabledFeatures)
{
    struct Case
    {
        std::set<LuneFeature> enabled;
        QList<WorkbenchPage> pages;
        double width;
    };
    // The continuity page is present in each case, even with no feature enabled, so the dock is
    // never empty here. The widths grow by 92 for each button on top of a fixed 52: 144 for one,
    // 236 for two, 328 for three.
    const QList<Case> cases{
        {{LuneFeature::usage, LuneFeature::sessions, LuneFeature::kanban},
         {WorkbenchPage::usage, WorkbenchPage::sessions, WorkbenchPage::continuity},
         328},
        {{LuneFeature::sessions}, {WorkbenchPage::sessions, WorkbenchPage::continuity}, 236},
        {{LuneFeature::usage}, {WorkbenchPage::usage, WorkbenchPage::continuity}, 236},
        {{}, {WorkbenchPage::continuity}, 144},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(PanelDock::dockPages(test.enabled), test.pages);
        EXPECT_EQ(PanelDock::width(test.pages.size()), test.width);
    }
}

// A title that needs more than 89 points keeps its size: every button widens to it, and the bar
// with them.
TEST(PanelDockTest, ButtonsWidenTogetherForALongTitle)
{
    // Measuring a title needs Qt's font system, which requires a GUI application object.
    ensureGuiApplication();
    PanelDock::Button shortTitle{WorkbenchPage::usage, u"用量"_s, {}, {}};
    PanelDock::Button longTitle{WorkbenchPage::continuity, u"Pick up later, and a few more words"_s, {}, {}};
    // Short titles do not shrink the buttons: buttonWidth is the lower limit.
    EXPECT_EQ(PanelDock::buttonWidthFor({shortTitle, shortTitle}), PanelDock::buttonWidth);
    const double wide = PanelDock::buttonWidthFor({shortTitle, longTitle});
    EXPECT_GT(wide, PanelDock::buttonWidth);
    // The bar grows by the extra width once per button, so a title needing 10 more than
    // buttonWidth would add 20 to a bar of two.
    EXPECT_EQ(PanelDock::width(2, wide), PanelDock::width(2) + 2 * (wide - PanelDock::buttonWidth));
}

TEST(PanelDockTest, ButtonsNameTheirPageForThePanel)
{
    // The language has to be in place before buttons() is called, because the titles are compared
    // in English.
    SharedLanguage english(LuneLanguage::english);
    const QList<PanelDock::Button> buttons = PanelDock::buttons({LuneFeature::usage, LuneFeature::sessions});
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0].title, u"Usage"_s);
    EXPECT_EQ(buttons[1].title, u"Activity"_s) << "not the workbench page's own name";
    EXPECT_EQ(buttons[2].title, u"Pick up later"_s);
    EXPECT_EQ(buttons[1].accessibleName, u"Panel Activity"_s);
}

} // namespace

} // namespace panelDockTest
