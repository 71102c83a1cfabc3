// One redraw of the board: four passes of the column rule over 2,000 sessions at limit 100,
// half of them Codex sessions looked up in their live task on every pass.

#include "app/workbench/BoardModel.h"
#include "bench/support/PeakMemory.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using ferrolune::bench::peakResidentKiB;

// Only the loop over the benchmark state is timed; the application, store and sessions are made
// once before it.
void redrawAtTheLimit(benchmark::State& state)
{
    // QCoreApplication keeps references to argc and argv, so these locals are declared before it
    // and outlive it.
    int argc = 1;
    char name[] = "board_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    FakeWorkbenchStore store;
    store.next.settings.sessionLimit = 100;
    store.next.settings.finishedRetention = 3600;
    const SessionPhase phases[] = {SessionPhase::running, SessionPhase::waitingForUser,
                                   SessionPhase::turnEnded, SessionPhase::unknown};
    for (int index = 0; index < 2000; ++index) {
        AgentSession session;
        const bool codex = index % 2 == 0;
        session.id = (codex ? u"codex-live:"_s : u"claude-"_s) + QString::number(index);
        session.title = u"修复登录流程的回归 "_s + QString::number(index);
        session.provider = codex ? AgentProvider::codex : AgentProvider::claude;
        // Codex sessions have even indexes, so here they get only running or turnEnded, and the
        // Claude ones waitingForUser or unknown.
        session.phase = phases[index % 4];
        store.next.sessions.sessions.append(session);
        if (codex) {
            LiveTaskDetail task;
            task.id = session.id;
            // Halving the index gives the live tasks all four phases: indexes 0, 2, 4 and 6 pick
            // entries 0 to 3. A task can thus disagree with its session: at index 2 the session is
            // turnEnded, the task waitingForUser.
            task.phase = phases[(index / 2) % 4];
            task.lastActivityAt = store.clock - 60;
            task.observedAt = store.clock - 30;
            task.evidenceLabel = u"Codex"_s;
            task.runEndedAt = store.clock - index;
            store.next.sessions.liveTasks.insert(session.id, task);
        }
    }
    BoardModel board;
    board.setStore(&store);
    for (auto _ : state) {
        board.refresh();
        // Uses the columns, so the compiler cannot drop the work that made them.
        benchmark::DoNotOptimize(board.columns());
    }
    state.counters["peak_rss_KiB"] = double(peakResidentKiB());
}

} // namespace

BENCHMARK(redrawAtTheLimit)->Unit(benchmark::kMillisecond);
