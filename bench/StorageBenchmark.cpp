// Cost of replacing workspace.json durably: the bare writer (two syncs of
// files, two of the directory, three verified reads) and a whole save of the
// workspace repository (which also reads, decodes and encodes the archive).

#include "core/json/JsonRecord.h"
#include "core/json/JsonText.h"
#include "core/storage/DurableArchiveWriter.h"
#include "core/storage/LocalWorkspaceRepository.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// An archive whose encoding is about `bytes` long.
WorkspaceArchive archiveOfSize(qint64 bytes)
{
    WorkspaceArchive archive;
    ContinuityRecord record;
    record.title = u"整理发布说明"_s;
    record.goal = QString(120, u'目');
    record.lastProgress = QString(200, u'进');
    record.decisions = {u"先写变更列表"_s, u"保留旧的截图"_s};
    record.pendingItems = {u"核对版本号"_s};
    record.sourceSessionIDs = {u"local-directory:codex:0123456789abcdef0123456789abcdef"_s};
    record.savedAt = 800000000.5;
    record.lastProgressAt = 800000000.5;
    const auto encodedSize = [&] { return static_cast<qint64>(dumpJson(encodeJson(archive), 2).size()); };
    const auto empty = encodedSize();
    archive.records.append(record);
    const auto each = encodedSize() - empty;
    for (qint64 count = (bytes - empty) / each; archive.records.size() < count;) {
        record.id = u"record-"_s + QString::number(archive.records.size());
        archive.records.append(record);
    }
    return archive;
}

void durableWrite(benchmark::State& state)
{
    QTemporaryDir directory(QDir::tempPath() + u"/ferrolune-bench-XXXXXX"_s);
    const auto path = directory.path() + u"/workspace.json"_s;
    const auto archive = archiveOfSize(state.range(0));
    // Two contents taken in turn, so every iteration really replaces the file.
    auto other = archive;
    other.preferences.quietStartHour = 23;
    const QByteArray contents[] = {QByteArray::fromStdString(dumpJson(encodeJson(archive), 2)),
                                   QByteArray::fromStdString(dumpJson(encodeJson(other), 2))};
    std::size_t turn = 0;
    for (auto _ : state)
        DurableArchiveWriter::write(contents[turn++ % 2], path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * contents[0].size());
}

void repositorySave(benchmark::State& state)
{
    QTemporaryDir directory(QDir::tempPath() + u"/ferrolune-bench-XXXXXX"_s);
    LocalWorkspaceRepository repository(directory.path() + u"/workspace.json"_s);
    auto archive = archiveOfSize(state.range(0));
    repository.load();
    for (auto _ : state) {
        archive.preferences.quietStartHour = archive.preferences.quietStartHour == 22 ? 23 : 22;
        repository.save(archive);
    }
}

} // namespace

BENCHMARK(durableWrite)->Arg(100 * 1000)->Arg(5 * 1000 * 1000)->Unit(benchmark::kMillisecond);
BENCHMARK(repositorySave)->Arg(100 * 1000)->Arg(5 * 1000 * 1000)->Unit(benchmark::kMillisecond);
