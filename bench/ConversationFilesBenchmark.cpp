// Conversation files at their limits: decoding a 10 MiB Claude Code log, re-reading an unchanged
// 10 MiB log (no decode), and merging a 10 MiB batch into a 25 MiB archive and saving it, which
// the store does on the user-interface thread.

#include "core/conversations/ConversationImporter.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/LocalConversationFileReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// A chain of main records with long texts, close to the importer's size limit.
QByteArray claudeLog(qint64 bytes)
{
    QByteArray log;
    const QByteArray text(1900, 'x');
    for (int i = 0; log.size() + 2100 < bytes && i < 5000; ++i) {
        const QByteArray type = i % 2 ? "assistant" : "user";
        log +=
            R"({"type":")" + type + R"(","uuid":"u)" + QByteArray::number(i) + R"(","parentUuid":)" +
            (i ? R"("u)" + QByteArray::number(i - 1) + "\"" : QByteArray("null")) +
            R"(,"sessionId":"s","cwd":"/src/app","timestamp":"2024-05-01T10:00:00.123+08:00","message":{"role":")" +
            type + R"(","content":[{"type":"text","text":")" + text + "\"}]}}\n";
    }
    return log;
}

QString write(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes)
{
    const QString path = directory.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

AgentSession importedSession(int index, int messages, int textBytes)
{
    AgentSession session;
    session.id = u"import:codex:"_s + QString::number(index);
    session.title = u"T"_s;
    session.provider = AgentProvider::codex;
    session.summary = u"s"_s;
    session.updatedAt = index;
    session.evidence = EvidenceKind::imported;
    for (int i = 0; i < messages; ++i)
        session.messages.append({session.id + u":message:id:"_s + QString::number(i),
                                 ConversationMessage::Role::user, QString(textBytes, u'y'),
                                 static_cast<Instant>(i)});
    return session;
}

void decodeClaudeLog(benchmark::State& state)
{
    const QByteArray log = claudeLog(ConversationImporter::maximumFileBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(ConversationImporter::decode(log, ConversationImportFormat::claudeJSONL));
    state.SetBytesProcessed(state.iterations() * log.size());
}
BENCHMARK(decodeClaudeLog)->Unit(benchmark::kMillisecond);

void rereadUnchangedLog(benchmark::State& state)
{
    QTemporaryDir directory;
    const QString path = write(directory, u"log.jsonl"_s, claudeLog(ConversationImporter::maximumFileBytes));
    LocalConversationFileReader reader(QUrl::fromLocalFile(path).toString(),
                                       ConversationImportFormat::claudeJSONL);
    (void)reader.read();
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.read());
}
BENCHMARK(rereadUnchangedLog)->Unit(benchmark::kMillisecond);

// About 18 MiB stored in 15,000 messages and 4,000 new messages of about 10 MiB merged in: the
// largest merge that still fits the 30 MiB archive (25 MiB and 10 MiB would exceed it).
void mergeAndSave(benchmark::State& state)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(u"data/imported-conversations.json"_s);
    ImportedSessionRepository repository(path);
    QList<AgentSession> stored;
    for (int i = 0; i < 150; ++i)
        stored.append(importedSession(i, 100, 1100));
    repository.save({1, stored, false});
    const QByteArray archive = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    QList<AgentSession> incoming;
    for (int i = 0; i < 40; ++i)
        incoming.append(importedSession(1000 + i, 100, 2400));
    const ImportedConversationBatch batch{incoming, ConversationImportFormat::portableJSON};
    for (auto _ : state) {
        state.PauseTiming();
        write(directory, u"data/imported-conversations.json"_s, archive);
        state.ResumeTiming();
        repository.save(repository.merging(batch, false));
    }
    state.counters["archiveMiB"] = static_cast<double>(archive.size()) / 1048576.0;
}
BENCHMARK(mergeAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
