#include "app/workbench/FerroluneWorkbenchStore.h"

#include "WorkbenchFixture.h"
#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/workbench/SessionWorkspaceModel.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

// The workspace over the real store: its list, search and selection are the store's.
TEST(FerroluneWorkbenchStore, WorkspaceFollowsTheRealStore)
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings(nullptr);
    FerroluneWorkbenchStore workbench(store, settings);
    store.sessionSources()->setSessions({makeSession(u"a"_s), makeSession(u"b"_s, AgentProvider::codex)});

    SessionWorkspaceModel model;
    model.setStore(&workbench);
    EXPECT_EQ(model.rowCount(), 2);
    model.setSearch(u"Codex"_s);
    EXPECT_EQ(store.sessionSources()->search(), u"Codex"_s);
    EXPECT_EQ(model.rowCount(), 1);

    QSignalSpy reveal(&model, &SessionWorkspaceModel::revealRequested);
    store.sessionSources()->setSelectedSessionID(u"b"_s);
    EXPECT_EQ(reveal.count(), 1);
    EXPECT_FALSE(model.expandedSessionID());
}

TEST(FerroluneWorkbenchStore, ConnectButtonLeavesTheFeatureRoute)
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings(nullptr);
    settings.setFeatureRoute(LuneFeature::servers);
    FerroluneWorkbenchStore workbench(store, settings);
    workbench.showConnections();
    EXPECT_FALSE(settings.featureRoute());
    EXPECT_EQ(store.utilityPage(), WorkbenchUtilityPage::connections);
}

// The footer shows the store's own Codex status text, not an empty line.
TEST(FerroluneWorkbenchStore, CodexStatusIsTheStores)
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings(nullptr);
    FerroluneWorkbenchStore workbench(store, settings);
    EXPECT_FALSE(workbench.codexConnectionStatus().isEmpty());
    EXPECT_EQ(workbench.codexConnectionStatus(), store.codexConnection()->codexConnectionStatus());
}

TEST(FerroluneWorkbenchStore, ActionOfASessionNoLongerListed)
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    LuneAppSettings settings(nullptr);
    FerroluneWorkbenchStore workbench(fakes.build(), settings);
    const SourceOpenAction action = workbench.sourceOpenAction(makeSession(u"gone"_s));
    EXPECT_EQ(action.label, u"记录已更新"_s);
    EXPECT_FALSE(action.isAvailable);
    EXPECT_FALSE(action.destination);
}

// A hook observation the state machine cannot vouch for is not "in progress" anywhere.
TEST(FerroluneWorkbenchStore, UncertainHookRowIsNotInProgress)
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings(nullptr);
    FerroluneWorkbenchStore workbench(store, settings);
    AgentHookSessionObservation observation;
    observation.id = "claude:1";
    observation.sourceSessionID = "source";
    observation.phase = SessionPhase::running;
    observation.uncertainty = AgentHookObservationUncertainty::noRunSignal;
    store.sessionSources()->setSessions({agentHookSessionRow(observation)});

    SessionWorkspaceModel model;
    model.setStore(&workbench);
    EXPECT_EQ(model.data(model.index(0), SessionWorkspaceModel::PhaseRole).toString(), u"unknown"_s);
    model.selectFilter(u"进行中"_s);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
} // namespace ferrolune::test
