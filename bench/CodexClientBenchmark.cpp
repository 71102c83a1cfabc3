// The app-server client against the scripted fake: a 500-thread overview on a client kept
// between reads and on a new client each time (start, handshake and shutdown included), and a
// history read whose turns answer is about 30 MiB. Peak memory is this process's alone.

#include "bench/support/PeakMemory.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "testsupport/BuildPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

const QString fakeCodex = QString::fromStdString(test::binaryDirectory() + "/fake-codex");

using ferrolune::bench::peakResidentKiB;

std::string uuid(int index)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", index);
    return text;
}

// Writes the fake's script into a directory of its own and names it for the children.
class Script
{
public:
    explicit Script(const Json& script)
    {
        const QString path = m_directory.path() + u"/script.json"_s;
        std::ofstream(path.toStdString()) << script.dump();
        ::setenv("FERROLUNE_FAKE_CODEX_SCRIPT", path.toLocal8Bit().constData(), 1);
    }
    ~Script() { ::unsetenv("FERROLUNE_FAKE_CODEX_SCRIPT"); }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

private:
    QTemporaryDir m_directory{QDir::tempPath() + u"/ferrolune-codex-bench-XXXXXX"_s};
};

// Five full pages of threads, the fifth still announcing more, and two rate limits.
Json overviewScript()
{
    Json pages = Json::array();
    for (int page = 0; page < 5; ++page) {
        Json threads = Json::array();
        for (int index = 0; index < 100; ++index) {
            const int number = page * 100 + index;
            threads.push_back({{"id", uuid(number)},
                               {"updatedAt", 1700000000 + number},
                               {"name", "整理发布说明 " + std::to_string(number)},
                               {"preview", std::string(300, 'p')},
                               {"cwd", "/home/user/projects/app" + std::to_string(number % 20)},
                               {"path", "/home/user/.codex/sessions/" + uuid(number) + ".jsonl"},
                               {"model", "gpt-5-codex"}});
        }
        pages.push_back({{"result", {{"data", threads}, {"nextCursor", "page" + std::to_string(page + 1)}}}});
    }
    const Json window = {{"usedPercent", 42.5}, {"windowDurationMins", 300}, {"resetsAt", 1700003600}};
    return {
        {"answers",
         {{"account/read", {{{"result", {{"account", {{"type", "chatgpt"}, {"email", "a@example.com"}}}}}}}},
          {"thread/list", pages},
          {"account/rateLimits/read",
           {{{"result",
              {{"accountId", "acct"},
               {"rateLimitsByLimitId",
                {{"codex", {{"primary", window}, {"secondary", window}}},
                 {"extra", {{"primary", window}}}}}}}}}}}}};
}

std::unique_ptr<CodexReadOnlyClient> startClient()
{
    return std::make_unique<CodexReadOnlyClient>(fakeCodex, 60, CodexReadOnlyClient::CancellationProbe{});
}

void overviewReusedClient(benchmark::State& state)
{
    const Script script(overviewScript());
    const auto client = startClient();
    for (auto _ : state)
        benchmark::DoNotOptimize(client->readOverview(true, true));
    state.counters["peakRssMiB"] = static_cast<double>(peakResidentKiB()) / 1024;
}

void overviewNewClient(benchmark::State& state)
{
    const Script script(overviewScript());
    for (auto _ : state) {
        const auto client = startClient();
        benchmark::DoNotOptimize(client->readOverview(true, true));
        client->close();
    }
    state.counters["peakRssMiB"] = static_cast<double>(peakResidentKiB()) / 1024;
}

// Five turns of about 6 MiB each: each agent text is cut to 100,000 characters on decoding.
Json historyScript()
{
    Json turns = Json::array();
    for (int turn = 5; turn > 0; --turn)
        turns.push_back(
            {{"id", "turn-" + std::to_string(turn)},
             {"startedAt", 1700000000 + turn},
             {"completedAt", 1700000010 + turn},
             {"items",
              {{{"type", "userMessage"},
                {"id", "u"},
                {"content", {{{"type", "text"}, {"text", "总结一下"}}}}},
               {{"type", "agentMessage"}, {"id", "a"}, {"text", std::string(6 * 1024 * 1024, 'x')}}}}});
    const Json thread = {{"result", {{"thread", {{"updatedAt", 1700000020}}}}}};
    return {{"answers",
             {{"account/read", {{{"result", Json::object()}}}},
              {"thread/read", {thread}},
              {"thread/turns/list", {{{"result", {{"data", std::move(turns)}}}}}}}}};
}

// Starts a new peak measurement, so the script built above does not count.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void largeHistory(benchmark::State& state)
{
    const Script script(historyScript());
    const auto client = startClient();
    const QString session = u"codex-live:"_s + QString::fromStdString(uuid(1));
    resetPeak();
    for (auto _ : state)
        benchmark::DoNotOptimize(client->readHistory(session, std::nullopt));
    state.counters["peakRssMiB"] = static_cast<double>(peakResidentKiB()) / 1024;
}

} // namespace

BENCHMARK(overviewReusedClient)->Unit(benchmark::kMillisecond);
BENCHMARK(overviewNewClient)->Unit(benchmark::kMillisecond);
BENCHMARK(largeHistory)->Unit(benchmark::kMillisecond);
