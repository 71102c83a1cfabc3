// The session list's two derived reads over 3,000 sessions from four sources: the merge and
// sort behind every republish, and the workbench's search and filter of the published list.

#include "bench/support/PeakMemory.h"
#include "core/codex/CodexSessionID.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using ferrolune::bench::peakResidentKiB;

QList<AgentSession> sessions(const QString& prefix, int count, const AgentProvider& provider)
{
    QList<AgentSession> made;
    for (int index = 0; index < count; ++index) {
        AgentSession session;
        session.id = prefix + QString::number(index);
        session.title = u"修复登录流程的回归 "_s + QString::number(index);
        session.projectName = u"project-"_s + QString::number(index % 40);
        session.provider = provider;
        session.phase = index % 7 == 0 ? SessionPhase::running : SessionPhase::turnEnded;
        session.summary = QString(200, u'要');
        // Many equal times, so the stable order matters to the sort.
        session.updatedAt = 800000000 + (index * 7919 % 1500);
        made.append(session);
    }
    return made;
}

void personalAndFilteredSessions(benchmark::State& state)
{
    StoreOverFakes::ensureApplication();
    QTemporaryDir directory;
    StoreOverFakes fakes(directory.path());
    fakes.importedLoad->archive =
        ImportedSessionArchive{1, sessions(u"imported-"_s, 1000, AgentProvider::codex), false};
    fakes.directory->currentSessions = sessions(u"directory-"_s, 1000, AgentProvider::claude);
    fakes.officialHooks->rows = sessions(u"hook-"_s, 500, AgentProvider::cursor);
    fakes.openCode->rows = sessions(u"opencode-"_s, 500, AgentProvider::openCode);
    SessionSources& sources = *fakes.build().sessionSources();
    sources.setSessions(sources.personalSessions());
    sources.setSearch(u"PROJECT-1"_s);
    sources.setSessionFilter(u"全部"_s);

    for (auto _ : state) {
        benchmark::DoNotOptimize(sources.personalSessions());
        benchmark::DoNotOptimize(sources.filteredSessions());
    }
    state.counters["sessions"] = static_cast<double>(sources.sessions().size());
    state.counters["peakRssMiB"] = static_cast<double>(peakResidentKiB()) / 1024;
}
BENCHMARK(personalAndFilteredSessions)->Unit(benchmark::kMillisecond);

// The live task rows decided again, as a merge does, and the overview a redraw makes from them,
// through the real builders. Under 16 ms.
void panelRedraw(benchmark::State& state)
{
    StoreOverFakes::ensureApplication();
    QTemporaryDir directory;
    StoreOverFakes fakes(directory.path());
    FerroluneStore& store = fakes.build();
    SessionSources& sources = *store.sessionSources();
    // Live Codex sessions: each of them becomes a task row.
    QList<AgentSession> all = sessions(CodexSessionID::sessionPrefix, 1000, AgentProvider::codex);
    for (AgentSession& session : all)
        session.id = CodexSessionID::sessionPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    all.append(sessions(u"claude-"_s, 1000, AgentProvider::claude));
    all.append(sessions(u"cursor-"_s, 1000, AgentProvider::cursor));
    sources.setSessions(all);
    sources.setShowingDemoData(false);
    const PanelFeed& feed = *store.panelFeed();
    const Instant now = 800001000;

    qsizetype rows = 0;
    for (auto _ : state) {
        sources.decideLiveTasks();
        const QList<LiveTaskDetail>& tasks = sources.liveTasks();
        rows = tasks.size();
        benchmark::DoNotOptimize(feed.panelOverview(tasks, now));
    }
    state.counters["sessions"] = static_cast<double>(sources.sessions().size());
    state.counters["tasks"] = static_cast<double>(rows);
}
BENCHMARK(panelRedraw)->Unit(benchmark::kMillisecond);

} // namespace
