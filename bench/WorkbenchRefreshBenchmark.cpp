// One 5 s refresh of the sessions page: 500 rows shown out of 2,000 sessions, a quarter of them
// Codex sessions with live activity, every row compared with the one drawn before.

#include "app/workbench/SessionWorkspaceModel.h"
#include "bench/support/PeakMemory.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using ferrolune::bench::peakResidentKiB;

void refreshAtTheLimit(benchmark::State& state)
{
    int argc = 1;
    char name[] = "workbench_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    FakeWorkbenchStore store;
    store.limit = 500;
    for (int index = 0; index < 2000; ++index) {
        AgentSession session;
        const bool codex = index % 4 == 0;
        session.id = (codex ? u"codex-live:"_s : u"claude-"_s) + QString::number(index);
        session.title = u"修复登录流程的回归 "_s + QString::number(index);
        session.projectName = u"project-"_s + QString::number(index % 40);
        session.provider = codex ? AgentProvider::codex : AgentProvider::claude;
        session.phase = index % 7 == 0 ? SessionPhase::waitingForUser : SessionPhase::turnEnded;
        session.summary = QString(200, u'要');
        store.sessionList.append(session);
        if (codex)
            store.activities.insert(session.id,
                                    CodexActivitySnapshot::make({.phase = SessionPhase::running,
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

} // namespace

BENCHMARK(refreshAtTheLimit)->Unit(benchmark::kMillisecond);
