// The store's live Codex side against the fake hub: 8 followed conversations streamed 100
// patches a second beside 500 archive sessions. Main-thread time of each report the store takes
// from an observer, the time from a patch leaving the hub to the store holding its phase, and
// peak memory.

#include "app/store/FerroluneStore.h"
#include "app/store/SystemStoreClock.h"
#include "bench/support/PeakMemory.h"
#include "testsupport/CodexStreamingHub.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/fakecodex/FakeCodexScript.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace ferrolune;
using namespace Qt::StringLiterals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int archiveCount = 500;
constexpr int followCount = 8;
// Both ids are fixed and are passed to the hub alone; the store is never given them here.
const std::string clientID = "11111111-1111-4111-8111-111111111111";
const std::string ownerID = "22222222-2222-4222-8222-222222222222";

// Times every queued call the observers post to one object.
class TimingApplication final : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    // Passes every event on exactly once, timed or not. A queued call to a QObject arrives as a
    // MetaCall event, so the time between the two clock readings is what the receiver spends on
    // that call in this thread; events of other types and other receivers go through unmeasured.
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (receiver != watched || event->type() != QEvent::MetaCall)
            return QCoreApplication::notify(receiver, event);
        const auto start = Clock::now();
        const bool handled = QCoreApplication::notify(receiver, event);
        const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Runs after the second clock reading, so the callback's own work is not counted, and
        // after the receiver has handled the call, so the callback sees the state that the call
        // left behind.
        if (onReport)
            onReport(milliseconds);
        return handled;
    }

    // Not owned. While it is null nothing is timed, since an event's receiver is not null.
    QObject* watched = nullptr;
    // May be empty. The benchmark stores a lambda here that refers to its local variables, so it
    // has to be cleared before they go out of scope.
    std::function<void(double milliseconds)> onReport;
};

TimingApplication& application()
{
    // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so these
    // are static. The application is made on the first call and never deleted, which leaves no
    // destructor to run at exit.
    static int argc = 1;
    static char name[] = "codex_live_bench";
    static char* argv[] = {name, nullptr};
    static auto* made = new TimingApplication(argc, argv);
    return *made;
}

std::string threadID(int n)
{
    // The prefix has 24 characters and the number is padded to 12 digits, so the id takes 36
    // characters and a terminator. For example, 7 ends in 000000000007.
    char text[40];
    std::snprintf(text, sizeof text, "cccccccc-cccc-4ccc-8ccc-%012d", n);
    return text;
}

// 500 threads; the streamed ones (0…7) are the most recently updated, so the store follows them.
json overview()
{
    json threads = json::array();
    // The time falls by one for each thread: thread 0 gets 1700000000 and thread 499 gets
    // 1699999501. That strict order is what puts the streamed threads first.
    for (int n = 0; n < archiveCount; ++n)
        threads.push_back({{"id", threadID(n)},
                           {"updatedAt", 1700000000 - n},
                           {"name", "修复登录流程的回归 " + std::to_string(n)},
                           {"preview", "as listed"}});
    json answers;
    answers["account/read"] =
        json::array({{{"result", {{"account", {{"type", "chatgpt"}, {"email", "someone@example.com"}}}}}}});
    answers["thread/list"] = json::array({{{"result", {{"data", threads}}}}});
    return {{"answers", answers}};
}

// Sorts its own copy, so the caller's samples keep their order. The index is the fraction of the
// count, rounded down: four values at 0.5 give index 2. A fraction of 1 would give index 4, one
// past the end, and is held to 3, the maximum. No samples give 0.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

using ferrolune::bench::peakResidentKiB;

void streamedReports(benchmark::State& state)
{
    // The application has to exist before the store is built and before the waits below, which run
    // its event loop.
    TimingApplication& app = application();
    const int seconds = static_cast<int>(state.range(0));
    for (auto _ : state) {
        test::TemporaryDirectory data;
        test::TemporaryDirectory codexHome;
        test::TemporaryDirectory home;
        // The read-only client finds the fake app-server in ~/.local/bin.
        const char* previousHome = std::getenv("HOME");
        // The text is copied because setenv may invalidate the pointer that getenv returned; later
        // code tests that pointer for null but does not read through it.
        const std::string keptHome = previousHome ? previousHome : "";
        ::setenv("HOME", home.path().c_str(), 1);
        std::filesystem::create_directories(home.file(".local/bin"));
        std::filesystem::create_symlink(test::FakeCodexScript::executable(), home.file(".local/bin/codex"));
        test::FakeCodexScript fake(overview());

        std::vector<std::string> streamed;
        for (int n = 0; n < followCount; ++n)
            streamed.push_back(threadID(n));
        test::CodexStreamingHub hub(codexHome.path(), streamed, 100, clientID, ownerID);

        StoreOverFakes fakes(QString::fromStdString(data.path()));
        // Clock and environment are put in place before build() makes the store. The assignment
        // drops the clock held until now, and fakes.clock is cleared so that nothing reaches a
        // replaced clock through it.
        fakes.services().clock = std::make_unique<SystemStoreClock>();
        fakes.clock = nullptr;
        // CODEX_HOME is the directory given to the hub, and HOME is the one holding the codex
        // link, so the store is pointed at the fakes.
        fakes.services().environment = {{u"CODEX_HOME"_s, QString::fromStdString(codexHome.path())},
                                        {u"HOME"_s, QString::fromStdString(home.path())}};
        FerroluneStore& store = fakes.build();
        fakes.waitForCacheLoad();
        CodexConnection& codex = *store.codexConnection();
        codex.refreshCodex(true);
        // qWaitFor runs the event loop while it waits, so queued calls are still delivered. The
        // refresh has 60 seconds to end; then the connection must be up and the hub must report
        // all conversations live within 10 more. Measuring starts after that, which keeps the
        // setup out of the samples.
        const bool read = QTest::qWaitFor([&] { return !codex.codexIsRefreshing(); }, 60000);
        if (!read || !codex.codexIsConnected() || !QTest::qWaitFor([&] { return hub.allLive(); }, 10000)) {
            // SkipWithError only marks the run as failed and does not leave the loop, hence the
            // break.
            state.SkipWithError("the store did not follow the hub's conversations");
            break;
        }

        const CodexLiveActivity& live = *store.codexLiveActivity();
        std::vector<double> reportMs;
        std::vector<double> latencyMs;
        // The phase last seen for each session. A session's first appearance fills its entry but
        // gives no latency sample, as there is no earlier phase to differ from.
        std::map<QString, SessionPhase> shown;
        app.watched = store.codexLiveActivity();
        app.onReport = [&](double milliseconds) {
            reportMs.push_back(milliseconds);
            // Read before the hub's send times are fetched, so that work does not add to the
            // latency.
            const auto now = Clock::now();
            const auto sent = hub.sent();
            const auto& runtime = live.codexRuntimeActivities();
            for (auto entry = runtime.cbegin(); entry != runtime.cend(); ++entry) {
                const auto before = shown.find(entry.key());
                const bool changed = before != shown.end() && before->second != entry->phase;
                shown[entry.key()] = entry->phase;
                // The keys carry an 11-character prefix, "codex-live:", which is cut off to get
                // the thread id that the hub's send times are looked up by.
                const auto at = sent.find(entry.key().mid(u"codex-live:"_s.size()).toStdString());
                // A report that leaves a phase unchanged gives no sample for that session, while
                // one report that changes three phases gives three.
                if (changed && at != sent.end())
                    latencyMs.push_back(std::chrono::duration<double, std::milli>(now - at->second).count());
            }
        };
        const auto start = Clock::now();
        // qWait keeps the event loop running, so reports reach notify() as they arrive. A plain
        // sleep would block this thread and hold them back until it ended.
        QTest::qWait(seconds * 1000);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Both are cleared before the sample vectors and the hub go out of scope, since the lambda
        // refers to them and events can still be delivered during the teardown.
        app.watched = nullptr;
        app.onReport = nullptr;

        state.counters["archiveSessions"] = static_cast<double>(codex.archiveSessions().size());
        state.counters["reports"] = static_cast<double>(reportMs.size());
        state.counters["reportMainMsP50"] = percentile(reportMs, 0.5);
        state.counters["reportMainMsP99"] = percentile(reportMs, 0.99);
        state.counters["reportMainMsMax"] = percentile(reportMs, 1);
        state.counters["patchToStoreMsP50"] = percentile(latencyMs, 0.5);
        state.counters["patchToStoreMsP99"] = percentile(latencyMs, 0.99);
        state.counters["peakRssMiB"] = static_cast<double>(peakResidentKiB()) / 1024;
        fakes.release();
        if (previousHome)
            ::setenv("HOME", keptHome.c_str(), 1);
    }
}

} // namespace

// Argument: seconds measured.
BENCHMARK(streamedReports)
    ->Name("CodexLiveActivity/store100PatchesPerSecond8Follows500Sessions")
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
