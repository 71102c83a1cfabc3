// The official hook road end to end with the real relay tool: how long a relayed event takes to
// become a session row (200 events), then how often an idle controller reads the data root and
// how much CPU it spends. FERROLUNE_IDLE_SECONDS sets the idle span (default 60).
#include "app/hooks/OfficialHookController.h"
#include "bench/support/PeakMemory.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace ferrolune;

namespace {

// Any earlier content is replaced. A failed open or a short write aborts the process, which the
// handlers in main do not catch, so a run never goes on with an incomplete bundle.
void write(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    file.setPermissions(permissions);
}

// Sums user and system time over all threads of this process. RUSAGE_SELF leaves out child
// processes, so the shells and relays started by run are not counted. Callers use the difference
// between two calls.
double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop until `done` holds or `milliseconds` pass.
template <typename Done> bool runUntil(OfficialHookController& hooks, Done done, int milliseconds)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object, so this connection, whose lambda refers to locals of this
    // call, ends with the loop and cannot fire after the return.
    QObject::connect(&hooks, &OfficialHookController::sessionRowsChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    deadline.start(milliseconds);
    // Checked before entering the loop, because a condition that already holds may bring no
    // further signal, and the wait would then last until the deadline.
    if (!done())
        loop.exec();
    // Asking again tells the two ways out apart: after a timeout the result is false, unless the
    // condition has come to hold in the meantime.
    return done();
}

// Takes a copy, so sorting leaves the caller's order alone. The values must not be empty, and
// share runs from 0 to 1. With 200 values, 0.5 gives 99.5, rounded to index 100; 0.99 gives
// 197.01, so index 197; 1.0 gives index 199, the maximum.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::lround(share * static_cast<double>(values.size() - 1)));
    return values[index];
}

int run(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QElapsedTimer total;
    total.start();
    // Declared before the controller and so destroyed after it: the files stay in place for as
    // long as the controller lives.
    QTemporaryDir directory;
    const QString bundle = directory.path() + QStringLiteral("/bundle");
    const QString data = directory.path() + QStringLiteral("/data");
    ::mkdir(QFile::encodeName(bundle).constData(), 0755);
    ::mkdir(QFile::encodeName(data).constData(), 0700);
    // The relay is built into the same program directory; the tests need not be built.
    QFile tool(QCoreApplication::applicationDirPath() + QStringLiteral("/ferrolune-hook"));
    if (!tool.open(QIODevice::ReadOnly))
        return 1;
    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    write(bundle + QStringLiteral("/ferrolune-hook"), tool.readAll(), executable);
    // The data directory named here must be the one handed to the controller below.
    const nlohmann::json info{{"CFBundleIdentifier", "app.ferrolune.Ferrolune"},
                              {"FerroluneBuildProfile", "qa"},
                              {"FerroluneDataDirectory", data.toStdString()}};
    write(bundle + QStringLiteral("/build-info.json"), QByteArray::fromStdString(info.dump()),
          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    OfficialHookController hooks({bundle, data, directory.path(), {}}, true);
    hooks.configure(true, false, true);
    // The order matters: preview prepares the change that applyPending then carries out with
    // consent, so each is awaited before the next step. Success is judged by isEnabled.
    QCoro::waitFor(hooks.preview(AgentHookProvider::claude, false, false));
    QCoro::waitFor(hooks.applyPending(true));
    if (!hooks.isEnabled(AgentHookProvider::claude)) {
        std::fprintf(stderr, "enable failed: %s\n", qPrintable(hooks.error().value_or(QString())));
        return 1;
    }
    // The settings are read from hook-test-home under the data directory, not from the home passed
    // to the controller.
    QFile settings(data + QStringLiteral("/hook-test-home/.claude/settings.json"));
    if (!settings.open(QIODevice::ReadOnly))
        return 1;
    // Takes the command from the written settings, so the benchmark runs what was really
    // installed. If an entry is missing, the conversion from null to a string throws, and main
    // turns that into exit status 1.
    const std::string line = nlohmann::json::parse(
        settings.readAll().toStdString())["hooks"]["UserPromptSubmit"][0]["hooks"][0]["command"];

    constexpr int events = 200;
    std::vector<double> latencies;
    for (int index = 0; index < events; ++index) {
        // A new session for each event gives each its own row id, so an earlier row cannot satisfy
        // the wait.
        const std::string session = "bench-" + std::to_string(index);
        const std::string input =
            R"({"hook_event_name":"UserPromptSubmit","session_id":")" + session + R"(","prompt_id":"p"})";
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromStdString(line)});
        shell.write(input.data(), static_cast<qint64>(input.size()));
        // Ends the relay's standard input, so a reader that waits for end of file can finish.
        shell.closeWriteChannel();
        shell.waitForFinished(60000);
        // Started only after the shell has exited, so the latency leaves out process start and the
        // relay's own run. waitForFinished does not run this thread's event loop; the controller's
        // events are handled in runUntil.
        QElapsedTimer clock;
        clock.start();
        const QString id = QStringLiteral("official-hook:claude:") + QString::fromStdString(session);
        const bool seen = runUntil(
            hooks,
            [&] {
                const auto rows = hooks.sessionRows();
                return std::any_of(rows.cbegin(), rows.cend(),
                                   [&](const AgentSession& row) { return row.id == id; });
            },
            20000);
        // One lost event ends the run, so the percentiles always cover all 200 events.
        if (!seen) {
            std::fprintf(stderr, "event %d never became a row\n", index);
            return 1;
        }
        latencies.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    std::printf("event-to-row latency over %d events: median %.3f s, p99 %.3f s, max %.3f s\n", events,
                percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0));

    // The span must be positive, since both rates below divide by it.
    const int idleSeconds = qEnvironmentVariableIsSet("FERROLUNE_IDLE_SECONDS")
                                ? qEnvironmentVariableIntValue("FERROLUNE_IDLE_SECONDS")
                                : 60;
    // Both baselines are taken after the events, which keeps their reads and CPU time out of the
    // idle figures.
    const quint64 readsBefore = hooks.readCount();
    const double cpuBefore = cpuSeconds();
    // The condition never holds, so the event loop runs for the whole span and the controller's
    // timers keep working.
    runUntil(
        hooks, [] { return false; }, idleSeconds * 1000);
    // Scales the counts to rates: over 30 s, 6 reads print as 12.0 per minute and 0.05 s of CPU as
    // 6.00 CPU s/h.
    const double minutes = idleSeconds / 60.0;
    std::printf("idle %d s: %.1f data-root reads/min, %.2f CPU s/h\n", idleSeconds,
                static_cast<double>(hooks.readCount() - readsBefore) / minutes,
                (cpuSeconds() - cpuBefore) / (idleSeconds / 3600.0));
    std::printf("total %.1f s, peak memory %ld KiB\n", static_cast<double>(total.elapsed()) / 1000,
                bench::peakResidentKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Exceptions, such as those from JSON parsing, end in a message and status 1 here; otherwise
    // the status is the one run returns.
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hook_latency_bench: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "hook_latency_bench: failed\n");
    }
    return 1;
}
