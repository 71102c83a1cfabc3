// The directory connections' archive load, their idle tick and the connections grid's rebuild
// per keystroke.
#include "app/connections/ConnectionsPageModel.h"
#include "bench/support/PeakMemory.h"
#include "core/connections/LocalDirectoryArchive.h"
#include "core/connections/LocalDirectoryReadWorker.h"
#include "core/model/AgentCatalog.h"
#include "core/sessions/common/AgentIntegration.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace ferrolune {
namespace {

void application()
{
    static int argc = 1;
    static char name[] = "connections_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Nine full records of sessions with 120-character Chinese titles.
void BM_ArchiveLoad(benchmark::State& state)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(LocalDirectoryArchive::fileName);
    LocalDirectoryArchive archive;
    for (const AgentProvider& provider : AgentIntegration::directoryProviders()) {
        LocalDirectoryRecord record{true, {}, 1000};
        for (int index = 0; index < 500; ++index) {
            AgentSession session;
            session.id = u"local-directory:"_s + provider.rawValue() + u':' + QString::number(index);
            session.title = QString(120, QChar(0x4E2D + index % 50));
            session.projectName = u"ferrolune"_s;
            session.provider = provider;
            session.phase = SessionPhase::unknown;
            session.updatedAt = 700'000'000 + index;
            record.sessions.append(session);
        }
        archive = archive.replacing(provider, record);
    }
    archive.save(path);
    const long before = bench::peakResidentKiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalDirectoryArchive::load(path));
    state.counters["fileBytes"] = static_cast<double>(QFileInfo(path).size());
    state.counters["peakKiBGrowth"] = static_cast<double>(bench::peakResidentKiB() - before);
}
BENCHMARK(BM_ArchiveLoad)->Unit(benchmark::kMillisecond);

class EmptySource final : public LocalDirectoryReadSource
{
public:
    explicit EmptySource(QString root) : m_root(std::move(root)) {}
    QStringList observationRoots(const AgentProvider&) const override { return {m_root}; }
    LocalDirectorySnapshot read(const AgentProvider&, Instant) const override { return {}; }

private:
    QString m_root;
};

// Nine non-forced reads that the unchanged gates skip, round trip to the caller's thread.
void BM_IdleTick(benchmark::State& state)
{
    application();
    QTemporaryDir directory;
    LocalDirectoryReadWorker worker(std::make_shared<EmptySource>(directory.path()), [] { return 1000.0; });
    QObject receiver;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    const auto tick = [&](bool force) {
        int left = 9;
        QEventLoop loop;
        for (const AgentProvider& provider : AgentIntegration::directoryProviders())
            worker.read(provider, force, cancelled, &receiver, [&](LocalDirectoryReadWorker::Result) {
                if (--left == 0)
                    loop.quit();
            });
        loop.exec();
    };
    tick(true);
    for (auto _ : state)
        tick(false);
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// One keystroke in the search field: the visible agents and their cards built again.
void BM_GridRebuildPerKeystroke(benchmark::State& state)
{
    application();
    FakeWorkbenchStore store;
    for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
        store.next.page<ConnectionsIntents>().connections.append(LocalAgentConnection(descriptor.provider));
        AgentInstallation installation;
        installation.provider = descriptor.provider;
        installation.commandFound = true;
        store.next.page<ConnectionsIntents>().installations.insert(descriptor.provider, installation);
    }
    ConnectionsPageModel model;
    model.setStore(&store);
    const QStringList keys{u"c"_s, u"cl"_s, u""_s, u"co"_s};
    qsizetype index = 0;
    for (auto _ : state)
        model.setSearchText(keys.at(index++ % keys.size()));
}
BENCHMARK(BM_GridRebuildPerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ferrolune
