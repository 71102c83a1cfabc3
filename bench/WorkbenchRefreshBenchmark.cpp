// One 5 s refresh of the sessions page: 500 rows shown out of 2,000 sessions, a quarter of them
// Codex sessions with live activity, every row compared with the one drawn before. Then one
// official hook change through the real workbench store and the real panel store: how often
// each builds its state for it.

#include "app/design/LuneAppSettings.h"
#include "app/panel/CompactPanelModel.h"
#include "app/panel/FerrolunePanelStore.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "app/workbench/SessionWorkspaceModel.h"
#include "bench/support/PeakMemory.h"
#include "testsupport/store/StoreOverFakes.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using ferrolune::bench::peakResidentKiB;

void refreshAtTheLimit(benchmark::State& state)
{
    StoreOverFakes::ensureApplication();
    FakeWorkbenchStore store;
    store.next.settings.sessionLimit = 500;
    for (int index = 0; index < 2000; ++index) {
        AgentSession session;
        const bool codex = index % 4 == 0;
        session.id = (codex ? u"codex-live:"_s : u"claude-"_s) + QString::number(index);
        session.title = u"修复登录流程的回归 "_s + QString::number(index);
        session.projectName = u"project-"_s + QString::number(index % 40);
        session.provider = codex ? AgentProvider::codex : AgentProvider::claude;
        session.phase = index % 7 == 0 ? SessionPhase::waitingForUser : SessionPhase::turnEnded;
        session.summary = QString(200, u'要');
        store.next.sessions.sessions.append(session);
        if (codex)
            store.next.sessions.activities.insert(
                session.id, CodexActivitySnapshot::make({.phase = SessionPhase::running,
                                                         .lastActivityAt = store.clock - index,
                                                         .observedAt = store.clock - 1,
                                                         .evidenceLabel = u"Codex 会话记录"_s}));
    }
    SessionWorkspaceModel model;
    model.setStore(&store);

    for (auto _ : state) {
        store.clock += 5;
        model.refresh();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["peak_rss_kib"] = double(peakResidentKiB());
}

// The session one official hook reports as running.
AgentSession hookSession()
{
    AgentSession session;
    session.id = u"hook-a"_s;
    session.title = u"修复登录流程的回归"_s;
    session.provider = AgentProvider::cursor;
    session.phase = SessionPhase::running;
    return session;
}

// One hook change reaches the workbench through several of the store's signals; the state is
// built once for all of them, when the event loop turns.
void hookChange(benchmark::State& state)
{
    StoreOverFakes::ensureApplication();
    QTemporaryDir directory;
    StoreOverFakes fakes(directory.path());
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings(nullptr);
    FerroluneWorkbenchStore workbench(store, settings);
    QCoreApplication::processEvents();

    AgentSession session = hookSession();
    const std::uint64_t before = workbench.builds();
    int changes = 0;
    for (auto _ : state) {
        session.updatedAt = 800000000.0 + ++changes;
        fakes.officialHooks->publish({session});
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(workbench.state().sessions.sessions.size());
    }
    state.counters["rebuilds_per_change"] =
        static_cast<double>(workbench.builds() - before) / static_cast<double>(changes);
}

// The same hook change as the panel hears it: the panel renews its snapshot (its live tasks
// included) each time its store announces a change.
void panelHookChange(benchmark::State& state)
{
    StoreOverFakes::ensureApplication();
    QTemporaryDir directory;
    StoreOverFakes fakes(directory.path());
    FerroluneStore& store = fakes.build();
    FerrolunePanelStore panel(store);
    CompactPanelModel model;
    model.setStore(&panel);
    QCoreApplication::processEvents();
    std::uint64_t renewals = 0;
    QObject::connect(&panel, &PanelStore::changed, [&renewals] { ++renewals; });

    AgentSession session = hookSession();
    int changes = 0;
    for (auto _ : state) {
        session.updatedAt = 800000000.0 + ++changes;
        fakes.officialHooks->publish({session});
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(model.observedAt());
    }
    state.counters["panel_rebuilds_per_change"] =
        static_cast<double>(renewals) / static_cast<double>(changes);
}

} // namespace

BENCHMARK(refreshAtTheLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(hookChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(panelHookChange)->Unit(benchmark::kMicrosecond);
