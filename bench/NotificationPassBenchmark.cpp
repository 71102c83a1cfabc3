// One notification pass: 200 events against a ledger of 9,999 keys, one of them delivered, so
// the pass writes the ledger once (consumed before it is shown) through the durable writer.

#include "app/notifications/LuneNotificationCoordinator.h"
#include "bench/support/PeakMemory.h"
#include "core/notifications/LuneNotificationRepository.h"

#include <QCoreApplication>
#include <QCoroCore>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// A fixed clock: every timestamp below is an offset from it, so the ages of events and ledger
// entries are the same in every run.
constexpr Instant now = 800000000;

using ferrolune::bench::peakResidentKiB;

// Takes everything at once, as a desktop server that answers quickly.
class AcceptingTransport final : public LuneNotificationTransport
{
public:
    QCoro::Task<LuneNotificationAuthorization> settings() override
    {
        co_return LuneNotificationAuthorization{LuneNotificationAuthorization::Status::authorized, true,
                                                true};
    }
    QCoro::Task<> submit(LuneNotificationEvent, QString, bool) override
    {
        ++submitted;
        co_return;
    }
    QCoro::Task<bool> requestAuthorization() override { co_return true; }
    void setClickHandler(ClickHandler) override {}

    int submitted = 0;
};

void notificationPass(benchmark::State& state)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    // The benchmark function may be entered more than once, hence the instance check, and the
    // application is left alive between entries.
    static int argc = 1;
    static char name[] = "notification_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    QTemporaryDir directory;
    QList<LuneNotificationEvent> events;
    LuneNotificationLedger ledger;
    ledger.hasBaseline = true;
    // One day back, so the events, aged 600 and 60 seconds, all fall after observation began.
    ledger.observationStartedAt = now - 86400;
    for (int index = 0; index < 9999; ++index) {
        const LuneNotificationEvent event{LuneNotificationKind::completed, u"session-%1"_s.arg(index),
                                          u"turn"_s, now - 600, false};
        // All 9,999 keys are marked consumed, but only the first 199 also become events. With the
        // fresh one appended later, the pass sees 200 events.
        ledger.consumed.insert(event.key(), now - 3600);
        if (events.size() < 199)
            events.append(event);
    }
    // Its key is never put in the ledger, which makes it the single event still to be delivered.
    const LuneNotificationEvent fresh{LuneNotificationKind::continuityDue, u"record"_s, u"due"_s, now - 60,
                                      false};
    events.append(fresh);

    {
        // The preferences must be on disk before the coordinator is built over the same directory.
        // The scope ends this repository first.
        LuneNotificationRepository repository(directory.path());
        auto [preferences, unused] = repository.load();
        preferences.enabled = true;
        preferences.quietEnabled = false;
        repository.savePreferences(preferences);
    }
    LuneNotificationEnvironment environment;
    environment.now = [] { return now; };
    auto transport = std::make_unique<AcceptingTransport>();
    // Taken before the move, because the coordinator owns the transport afterwards. The pointer
    // stays valid to the end of the function, as the coordinator lives that long.
    AcceptingTransport* accepting = transport.get();
    LuneNotificationCoordinator coordinator(directory.path(), std::move(transport), environment);
    // The callback holds a reference to events, which is declared earlier and so outlives the
    // coordinator.
    coordinator.start([&events] { return events; }, {});

    for (auto _ : state) {
        state.PauseTiming();
        // Each pass consumes the fresh key, so the original ledger is written back and reloaded
        // with the timer paused. Without this, later passes would have nothing to deliver.
        LuneNotificationRepository repository(directory.path());
        repository.load();
        repository.saveLedger(ledger);
        coordinator.reloadStorage();
        state.ResumeTiming();
        QCoro::waitFor(coordinator.reconcile());
    }
    // The pass started by start() delivers too.
    state.counters["deliveries"] =
        benchmark::Counter(accepting->submitted - 1, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_KiB"] = static_cast<double>(peakResidentKiB());
}
// With one delivery from start() and one from each of the 20 passes, submitted reaches 21 and the
// counter shows (21 - 1) / 20 = 1.
BENCHMARK(notificationPass)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
