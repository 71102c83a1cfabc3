// One 5 s refresh of the sessions page: 500 rows shown out of 2,000 sessions, a quarter of them
// Codex sessions with a live task, every row compared with the one drawn before. Then one
// official hook change through the real workbench store: how often it builds its state for it;
// and how often the real panel store builds its state per hook change, settings change and
// search keystroke.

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
#include <functional>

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
        if (codex) {
            LiveTaskDetail task;
            task.id = session.id;
            task.phase = SessionPhase::running;
            task.lastActivityAt = store.clock - index;
            task.observedAt = store.clock - 1;
            task.evidenceLabel = u"Codex 会话记录"_s;
            store.next.sessions.liveTasks.insert(session.id, task);
        }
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

// The panel as the application makes it, beside a live workbench: how often the panel's state
// is really built per hook change (goal 1), per settings change (goal 1) and per search keystroke
// in the workbench, which the panel does not show (goal 0).
class PanelBeside
{
public:
    PanelBeside() : m_fakes(m_directory.path())
    {
        FerroluneStore& store = m_fakes.build();
        m_workbench = std::make_unique<FerroluneWorkbenchStore>(store, m_settings);
        m_panel = std::make_unique<FerrolunePanelStore>(store);
        m_model.setSettings(&m_fakes.settings);
        m_model.setStore(m_panel.get());
        QCoreApplication::processEvents();
    }

    StoreOverFakes& fakes() { return m_fakes; }
    FerroluneWorkbenchStore& workbench() { return *m_workbench; }
    std::uint64_t builds() const { return m_panel->builds(); }

private:
    QTemporaryDir m_directory;
    StoreOverFakes m_fakes;
    LuneAppSettings m_settings{nullptr};
    std::unique_ptr<FerroluneWorkbenchStore> m_workbench;
    std::unique_ptr<FerrolunePanelStore> m_panel;
    CompactPanelModel m_model;
};

void panelBuilds(benchmark::State& state, const char* counter,
                 const std::function<void(PanelBeside&, int)>& change)
{
    StoreOverFakes::ensureApplication();
    PanelBeside beside;
    const std::uint64_t before = beside.builds();
    int changes = 0;
    for (auto _ : state) {
        change(beside, ++changes);
        QCoreApplication::processEvents();
    }
    state.counters[counter] = static_cast<double>(beside.builds() - before) / static_cast<double>(changes);
}

void panelHookChange(benchmark::State& state)
{
    AgentSession session = hookSession();
    panelBuilds(state, "panel_builds_per_hook_change", [&session](PanelBeside& beside, int change) {
        session.updatedAt = 800000000.0 + change;
        beside.fakes().officialHooks->publish({session});
    });
}

void panelSettingsChange(benchmark::State& state)
{
    panelBuilds(state, "panel_builds_per_settings_change", [](PanelBeside& beside, int change) {
        FakeSettings& settings = beside.fakes().settings;
        settings.configuration.quotaRemaining = change % 2 == 0;
        Q_EMIT settings.changed();
    });
}

void panelSearchKeystroke(benchmark::State& state)
{
    const QString text = u"修复登录流程的回归"_s;
    panelBuilds(state, "panel_builds_per_search_keystroke", [&text](PanelBeside& beside, int change) {
        beside.workbench().sessions().setSearch(text.left(1 + change % text.size()));
    });
}

} // namespace

BENCHMARK(refreshAtTheLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(hookChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(panelHookChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(panelSettingsChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(panelSearchKeystroke)->Unit(benchmark::kMicrosecond);
