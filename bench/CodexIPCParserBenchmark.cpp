// The Codex IPC projection parser over a frame of a long conversation, fed in 64 KiB chunks as
// the socket delivers it, beside parseJson of the same frame, with the parser's peak memory at
// two frame sizes; and one sample of the Codex execution processes among about 1,000 others.
#include "core/codex/ipc/CodexIPCProjectionParser.h"
#include "core/codex/resources/CodexProcessResources.h"
#include "core/json/JsonText.h"

#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace ferrolune;

// Bytes allocated now and at most since the last reset, counted by the operators below.
std::atomic<std::int64_t> allocated{0};
std::atomic<std::int64_t> peak{0};

void count(void* pointer)
{
    if (!pointer)
        throw std::bad_alloc();
    const auto now = allocated.fetch_add(static_cast<std::int64_t>(::malloc_usable_size(pointer))) +
                     static_cast<std::int64_t>(::malloc_usable_size(pointer));
    auto seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

void uncount(void* pointer)
{
    if (pointer)
        allocated.fetch_sub(static_cast<std::int64_t>(::malloc_usable_size(pointer)));
}

constexpr std::size_t mebibyte = 1024 * 1024;
constexpr std::size_t chunkSize = 64 * 1024;

// A snapshot broadcast of ten turns whose item lists (command output with escapes and non-ASCII
// text) fill the frame; the projection drops them all, so what it keeps is the same at any size.
std::string frame(std::size_t size)
{
    std::string output;
    while (output.size() < 4000)
        output +=
            R"(Der Prüfer liest \"alles\" – 読み取り専用.\n\tcargo build --release 2>&1 | tail -n 20\n)";
    std::string text =
        R"({"type":"broadcast","method":"thread-stream-state-changed","sourceClientId":"desktop",)"
        R"("params":{"conversationId":"t","hostId":"local","change":{"type":"snapshot","revision":42,)"
        R"("conversationState":{"id":"t","hostId":"local","title":"Refactor the parser",)"
        R"("threadRuntimeStatus":{"type":"active","activeFlags":[]},"turns":[)";
    constexpr int turns = 10;
    for (int turn = 0; turn < turns; ++turn) {
        const std::string id = std::to_string(turn);
        text += (turn ? "," : "") +
                (R"({"turnId":"turn-)" + id + R"(","status":"completed","turnStartedAtMs":)") +
                std::to_string(1748772000000LL + turn * 60000) +
                R"(,"durationMs":5000,"params":{"model":"gpt-5-codex","cwd":"/home/user/project"},"items":[)";
        const std::size_t end = size / turns * static_cast<std::size_t>(turn + 1);
        for (int item = 0; text.size() < end; ++item) {
            text += (item ? "," : "") +
                    (R"({"id":"item-)" + std::to_string(item) +
                     R"(","type":"commandExecution","exitCode":0,"durationMs":1250.5,)"
                     R"("command":["bash","-lc","cargo test"],"aggregatedOutput":")") +
                    output + R"("})";
        }
        text += "]}";
    }
    return text + "]}}}}";
}

const std::string& frameOf(std::size_t mebibytes)
{
    static std::string small = frame(10 * mebibyte);
    static std::string large = frame(100 * mebibyte);
    return mebibytes == 10 ? small : large;
}

void BM_IPCParserFeed(benchmark::State& state)
{
    const std::string& text = frameOf(static_cast<std::size_t>(state.range(0)));
    std::int64_t peakBytes = 0;
    for (auto _ : state) {
        const std::int64_t before = allocated.load();
        peak = before;
        CodexIPCProjectionParser parser;
        for (std::size_t at = 0; at < text.size(); at += chunkSize)
            parser.feed(QByteArrayView(std::string_view(text).substr(at, chunkSize)));
        benchmark::DoNotOptimize(parser.finish());
        peakBytes = std::max(peakBytes, peak.load() - before);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["peakBytes"] = static_cast<double>(peakBytes);
}
BENCHMARK(BM_IPCParserFeed)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ParseJsonWhole(benchmark::State& state)
{
    const std::string& text = frameOf(100);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJson(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseJsonWhole)->Unit(benchmark::kMillisecond);

// About 1,000 idle processes, and an installed Codex bundle whose program none of them runs,
// so that the sample looks at every process and keeps none.
void BM_SampleAmongProcesses(benchmark::State& state)
{
    QTemporaryDir home;
    const std::string bundle = home.path().toStdString() + "/Applications/Codex.app";
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    std::filesystem::create_directories(bundle + "/Contents/Resources");
    std::ofstream(bundle + "/Contents/Info.plist")
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        << "<key>CFBundleIdentifier</key><string>com.openai.codex</string>"
        << "<key>CFBundleExecutable</key><string>Codex</string></dict></plist>\n";
    for (const char* program : {"/Contents/MacOS/Codex", "/Contents/Resources/codex"})
        std::filesystem::copy_file("/bin/true", bundle + program);
    const CodexProcessResources::Probe probe{
        home.path(), QStringList{home.path() + QStringLiteral("/Applications")}, QStringList()};

    std::vector<pid_t> children;
    for (int index = 0; index < 1000; ++index) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
        if (pid > 0)
            children.push_back(pid);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CodexProcessResources::sample(probe));
    for (const pid_t pid : children) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    state.counters["processes"] = static_cast<double>(children.size());
}
BENCHMARK(BM_SampleAmongProcesses)->Unit(benchmark::kMillisecond);

} // namespace

void* operator new(std::size_t size)
{
    void* pointer = std::malloc(size == 0 ? 1 : size);
    count(pointer);
    return pointer;
}

void operator delete(void* pointer) noexcept
{
    uncount(pointer);
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    uncount(pointer);
    std::free(pointer);
}
