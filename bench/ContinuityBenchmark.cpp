// The two lists the store recomputes on every read: the idle projects of 10,000 sessions in 500
// projects with 2,000 decisions, and the due reminders of 2,000 records with 10,000
// acknowledgements in the inbox.

#include "bench/support/PeakMemory.h"
#include "core/continuity/IdleProjectDetector.h"
#include "core/continuity/ReminderInbox.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

constexpr double day = 86400;
constexpr Instant now = 800000000;

using ferrolune::bench::peakResidentKiB;

void idleProjects(benchmark::State& state)
{
    QList<AgentSession> sessions;
    for (int index = 0; index < 10000; ++index) {
        AgentSession session;
        session.id = u"session-"_s + QString::number(index);
        session.provider = index % 3 ? AgentProvider::codex : AgentProvider::claude;
        session.phase = index % 97 ? SessionPhase::turnEnded : SessionPhase::running;
        session.updatedAt = now - (index % 60) * day - index;
        session.workspaceKey = u"p-%1"_s.arg(index % 500, 24, 10, QChar(u'0'));
        session.workspacePath = u"/home/user/projects/"_s + QString::number(index % 500);
        sessions.append(session);
    }
    QList<IdleProjectDecision> decisions;
    for (int index = 0; index < 2000; ++index)
        decisions.append({u"p-%1"_s.arg(index, 24, 10, QChar(u'0')), IdleProjectDecision::Kind::dropped,
                          now - index, now - 40 * day, std::nullopt, u"name"_s});
    const IdleProjectDetector detector;
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.idleProjects(sessions, decisions, 7, now));
    state.counters["projects"] = double(detector.idleProjects(sessions, decisions, 7, now).size());
    state.counters["peak_rss_KiB"] = double(peakResidentKiB());
}

void dueRecords(benchmark::State& state)
{
    QTemporaryDir directory;
    const QString file = directory.filePath(u"reminder-acknowledgements.json"_s);
    ReminderInbox inbox(file);
    QList<ContinuityRecord> records;
    ReminderAcknowledgementArchive archive;
    for (int index = 0; index < 10000; ++index) {
        ContinuityRecord record;
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        record.lastProgressAt = now - 4 * day - index;
        if (index < 2000)
            records.append(record);
        // Every other listed record has its occurrence handled.
        if (index >= 2000 || index % 2)
            archive.acknowledgements.append({ReminderOccurrence::of(record), now - 1});
    }
    while (archive.acknowledgements.size() < 10000) {
        ContinuityRecord other;
        other.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        archive.acknowledgements.append({ReminderOccurrence::of(other), now - 1});
    }
    ReminderAcknowledgementRepository(file).save(archive, std::nullopt);
    inbox.reload();
    if (inbox.storageError() || inbox.acknowledgements().size() != 10000) {
        state.SkipWithError("the inbox did not load its fixture");
        return;
    }
    // The default quiet hours, at noon.
    const UserPreferences preferences;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const Instant noon = instantFromUnix(
        static_cast<double>(QDateTime(QDate(2026, 5, 9), QTime(12, 0), zone).toSecsSinceEpoch()));
    for (auto _ : state)
        benchmark::DoNotOptimize(inbox.dueRecords(records, preferences, noon, zone));
    state.counters["due"] = double(inbox.dueRecords(records, preferences, noon, zone).size());
    state.counters["peak_rss_KiB"] = double(peakResidentKiB());
}

} // namespace

BENCHMARK(idleProjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(dueRecords)->Unit(benchmark::kMicrosecond);
