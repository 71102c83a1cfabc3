#include "app/panel/FerrolunePanelStore.h"

#include "app/store/SessionSources.h"
#include "tests/testsupport/panel/OffscreenScene.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

TEST(FerrolunePanelStoreTest, ReadsAndMovesTheRealStore)
{
    // Made first, so the screenshot tests in this process find a window-capable application.
    test::ensureGuiApplication();
    test::TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    StoreOverFakes::settle();
    FerrolunePanelStore panel(store);

    const PanelStoreState state = panel.state(currentInstant());
    EXPECT_EQ(state.showingDemoData, store.sessionSources()->showingDemoData());
    if (state.showingDemoData) {
        EXPECT_TRUE(state.liveTasks.isEmpty());
    }

    store.setUtilityPage(WorkbenchUtilityPage::connections);
    panel.showPage(WorkbenchPage::board);
    EXPECT_EQ(store.page(), WorkbenchPage::board);
    EXPECT_EQ(store.utilityPage(), std::nullopt);

    panel.openSession(u"no-such-session"_s);
    EXPECT_EQ(store.page(), WorkbenchPage::board) << "an unknown session changes nothing";
    const QList<AgentSession> listed = store.sessionSources()->sessions();
    if (!listed.isEmpty()) {
        store.sessionSources()->setSearch(u"x"_s);
        panel.openSession(listed.first().id);
        EXPECT_EQ(store.page(), WorkbenchPage::sessions);
        EXPECT_EQ(store.sessionSources()->selectedSessionID(), listed.first().id);
        EXPECT_EQ(store.sessionSources()->search(), QString());
    }
}

TEST(FerrolunePanelStoreTest, PassesThePanelsOtherRequestsOn)
{
    test::ensureGuiApplication();
    test::TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    StoreOverFakes::settle();
    FerrolunePanelStore panel(store);

    fakes.settings.featureRoute = LuneFeature::usage;
    panel.showConnections();
    EXPECT_EQ(fakes.settings.featureRoute, std::nullopt);
    EXPECT_EQ(store.utilityPage(), WorkbenchUtilityPage::connections);

    panel.showSettings();
    EXPECT_TRUE(store.showSettings());

    panel.setContinuityFilter(u"闲置项目"_s);
    EXPECT_EQ(store.continuityRecords()->continuityFilter(), u"闲置项目"_s);

    panel.openSourceAgent(u"no-such-session"_s);
    EXPECT_FALSE(store.sourceOpening()->sourceIsOpening()) << "an unknown session opens nothing";

    const PanelStoreState state = panel.state(currentInstant());
    EXPECT_EQ(state.codexRuntimeNeedsAttention, store.codexLiveActivity()->codexRuntimeNeedsAttention());
    for (const AgentSession& session : store.sessionSources()->sessions()) {
        if (session.isDemo) {
            EXPECT_NE(state.providerSessions.value(session.provider), session.id)
                << "examples are not opened";
        }
    }
}

} // namespace
