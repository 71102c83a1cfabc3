/*
 * Drives the panel's view models against a recording store and compares the exact sequence of
 * writes that their actions leave behind. The fixture puts the panel's open and collapse requests
 * into the same list as the store's writes, so one list comparison covers both content and order.
 * Tests seed the store, attach a model to the shared panel, call actions and drain the list with
 * take() between groups. Actions that stay inside the panel are checked through m_panel.content()
 * instead.
 */
#include "app/panel/ContinuityListModel.h"
#include "app/panel/HoverPreviewModel.h"
#include "app/panel/PanelDockModel.h"
#include "app/panel/PanelHeaderModel.h"
#include "app/panel/PanelPagesModel.h"
#include "app/panel/TaskViewModel.h"
#include "app/panel/UsageSummaryModel.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/FakePanelStore.h"
#include "tests/testsupport/store/FakeSettings.h"

#include <gtest/gtest.h>

namespace panelActionsTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant start = 786000000;

// The panel's views over the recording store: every action writes the store first, in its
// order, and only then asks for the workbench ("open").
class PanelActionsTest : public ::testing::Test
{
protected:
    PanelActionsTest()
    {
        m_store.setDemo(false);
        m_panel.setClock([] { return start; });
        m_panel.setSettings(&m_settings);
        m_panel.setStore(&m_store);
        // These connections have no receiver object, so the lambda runs directly inside the emit.
        // That places "open" right after whatever the store had recorded by then, which the order
        // checks below rely on.
        QObject::connect(&m_panel, &CompactPanelModel::openRequested,
                         [this] { m_store.writes.append(u"open"_s); });
        QObject::connect(&m_panel, &CompactPanelModel::collapseRequested,
                         [this] { m_store.writes.append(u"collapse"_s); });
    }

    // The caller owns the model, which only points at the fixture's panel. As a local of the test
    // body it is destroyed before the fixture's members.
    template <typename Model> std::unique_ptr<Model> attach()
    {
        auto model = std::make_unique<Model>();
        model->setPanel(&m_panel);
        return model;
    }

    // Returns the recorded writes and leaves an empty list, so each comparison sees only what
    // happened since the previous take().
    QStringList take() { return std::exchange(m_store.writes, {}); }

    // Members are destroyed in reverse order, so m_panel has to stay last: it is given pointers to
    // the settings and the store, and its signal handlers append to m_store.writes.
    SharedLanguage m_language{LuneLanguage::simplifiedChinese};
    FakeSettings m_settings;
    FakePanelStore m_store;
    CompactPanelModel m_panel;
};

TEST_F(PanelActionsTest, HeaderActions)
{
    m_store.useRunningTasks({u"codex"_s, u"claude"_s});
    m_panel.setPhase(LuneCompactPhase::Expanded);
    m_panel.selectProvider(u"claude"_s);
    auto header = attach<PanelHeaderModel>();

    // Outside preview the action stays in the panel: the "claude" selection made above is dropped,
    // and the empty list shows that neither the store nor the workbench was involved.
    header->openQuota();
    EXPECT_EQ(m_panel.content().page, WorkbenchPage::usage);
    EXPECT_EQ(m_panel.content().selectedProvider, std::nullopt) << "opened: the panel's own usage page";
    EXPECT_EQ(take(), QStringList{});

    // A page other than usage is set first; otherwise the last check could not tell an untouched
    // page from one that openQuota had switched.
    m_panel.setPage(WorkbenchPage::continuity);
    header->setPreview(true);
    header->openQuota();
    EXPECT_EQ(take(), (QStringList{u"showPage:用量"_s, u"open"_s}));
    EXPECT_EQ(m_panel.content().page, WorkbenchPage::continuity) << "the preview leaves the panel's page";

    header->openSettings();
    header->collapse();
    EXPECT_EQ(take(), (QStringList{u"showSettings"_s, u"open"_s, u"collapse"_s}));
}

TEST_F(PanelActionsTest, BackArrowClearsTheFocus)
{
    m_store.useRunningTasks({u"codex"_s});
    m_panel.setPhase(LuneCompactPhase::Expanded);
    auto header = attach<PanelHeaderModel>();
    // Stops the test if the arrow is missing at the start, since the checks after back() would
    // then pass without proving anything.
    ASSERT_TRUE(header->showsBack()) << "one task is focused on opening";
    header->back();
    EXPECT_FALSE(header->showsBack());
    EXPECT_EQ(m_panel.content().focusedSessionID, std::nullopt);
}

TEST_F(PanelActionsTest, TaskAndPageActions)
{
    m_store.useRunningTasks({u"codex"_s});
    m_panel.setPhase(LuneCompactPhase::Expanded);
    auto task = attach<TaskViewModel>();
    task->setTaskID(u"codex-0"_s);
    ASSERT_TRUE(task->present());
    // Opening the source agent records one write and no "open", while viewing the activity records
    // the session and then asks for the workbench.
    task->openSource();
    task->viewActivity();
    EXPECT_EQ(take(), (QStringList{u"openSourceAgent:codex-0"_s, u"openSession:codex-0"_s, u"open"_s}));

    m_panel.selectProvider(u"codex"_s);
    auto pages = attach<PanelPagesModel>();
    // The remaining actions depend on the provider page being shown, which follows from the
    // selection made just before the model was attached.
    ASSERT_EQ(pages->kind(), u"provider"_s);
    // No session id is passed here; the page finds the provider's task itself, hence "codex-0" in
    // the first recorded write.
    pages->viewConversation();
    pages->openConnections();
    pages->viewAllActivity();
    EXPECT_EQ(take(), (QStringList{u"openSession:codex-0"_s, u"open"_s, u"showConnections"_s, u"open"_s,
                                   u"showPage:对话"_s, u"open"_s}));
    pages->closeProvider();
    EXPECT_EQ(m_panel.content().selectedProvider, std::nullopt);

    auto usage = attach<UsageSummaryModel>();
    usage->connectAgents();
    usage->viewTrends();
    EXPECT_EQ(take(), (QStringList{u"showConnections"_s, u"open"_s, u"showUsageTrend"_s, u"open"_s}));

    m_store.setNeedsAttention(true);
    auto preview = attach<HoverPreviewModel>();
    // Recovery is a store write alone: the single entry shows that the workbench is not requested.
    preview->recover();
    EXPECT_EQ(take(), QStringList{u"recoverCodexRuntime"_s});
}

TEST_F(PanelActionsTest, ContinuityActions)
{
    PanelStoreState base;
    for (const QString& id : {u"r1"_s, u"r2"_s}) {
        ContinuityRecord record;
        record.id = id;
        base.dueRecords.append(record);
    }
    IdleProject project;
    project.id = u"/work/app"_s;
    base.idleProjects.append(project);
    m_store.setBase(base);
    auto list = attach<ContinuityListModel>();

    // With records r1 and r2 due, the footer opens the first of them, even though an idle project
    // is present too.
    list->openFooter();
    // The flag says what the id refers to. With true, "r2" is opened as a record; with false, the
    // filter and the selected project are written before the page is shown, so the page opens on
    // "/work/app".
    list->openRow(u"r2"_s, true);
    list->openRow(u"/work/app"_s, false);
    list->openContinuityPage();
    EXPECT_EQ(take(), (QStringList{u"openRecord:r1"_s, u"open"_s, u"openRecord:r2"_s, u"open"_s,
                                   u"setContinuityFilter:闲置项目"_s, u"setSelectedIdleProjectID:/work/app"_s,
                                   u"showPage:接着做"_s, u"open"_s, u"showPage:接着做"_s, u"open"_s}));

    // With the records gone and the idle project kept, the same footer action leads to the idle
    // projects. The changed state has to be handed to the store again.
    base.dueRecords.clear();
    m_store.setBase(base);
    list->openFooter();
    EXPECT_EQ(take(), (QStringList{u"openIdleProjects"_s, u"open"_s}));
}

TEST_F(PanelActionsTest, DockSwitchesPagesAndOpensWhereThePanelIs)
{
    m_store.useRunningTasks({u"codex"_s});
    m_panel.setPhase(LuneCompactPhase::Expanded);
    auto dock = attach<PanelDockModel>();
    ASSERT_EQ(m_panel.content().page, WorkbenchPage::sessions);
    ASSERT_TRUE(m_panel.content().focusedSessionID);

    dock->openWorkbench();
    EXPECT_EQ(take(), (QStringList{u"openSession:codex-0"_s, u"open"_s})) << "the focused task's session";

    // Gives select() both a provider and a focused session to clear, so the two checks on them
    // mean something.
    m_panel.selectProvider(u"codex"_s);
    m_panel.setFocusedSessionID(u"codex-0"_s);
    dock->select(u"对话"_s);
    EXPECT_EQ(m_panel.content().page, WorkbenchPage::sessions);
    EXPECT_EQ(m_panel.content().focusedSessionID, std::nullopt) << "the selected page still clears the focus";
    EXPECT_EQ(m_panel.content().selectedProvider, std::nullopt);

    dock->select(u"接着做"_s);
    // With no focused session left, the workbench opens on the panel's current page. The list also
    // shows that neither select() call wrote to the store.
    dock->openWorkbench();
    EXPECT_EQ(take(), (QStringList{u"showPage:接着做"_s, u"open"_s}));
    const QList<PanelDockButton> buttons = dock->buttons();
    // The size is asserted first because first() and last() must not be called on an empty list.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons.last().selected);
    EXPECT_FALSE(buttons.first().selected);
}

} // namespace

} // namespace panelActionsTest
