// Enabling an agent's hooks on the largest settings file accepted, and installing a relay tool of
// the size of our unstripped helper. Peak resident memory is reported beside the time.

#include "bench/support/PeakMemory.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "core/hooks/AgentConfigSnapshot.h"
#include "core/hooks/AgentHookInstaller.h"
#include "core/hooks/KimiHookDocument.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/stat.h>

using namespace ferrolune;

namespace {

void write(const std::string& path, const std::string& bytes, mode_t mode)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

void reportPeakMemory(benchmark::State& state)
{
    state.counters["peak_MiB"] = static_cast<double>(ferrolune::bench::peakResidentKiB()) / 1024.0;
}

// A settings.json just under 2 MiB once Claude Code's six entries and status line are added.
std::string largeSettings()
{
    std::string bytes = "{\n  \"permissions\": {\n    \"allow\": [\n";
    for (int index = 0; bytes.size() < 2'080'000; ++index)
        bytes += "      \"Bash(tool-" + std::to_string(index) + " --flag value)\",\n";
    return bytes + "      \"Read\"\n    ]\n  }\n}\n";
}

void BM_PlanAndApplyLargeSettings(benchmark::State& state)
{
    QTemporaryDir directory;
    const std::string home = directory.path().toStdString();
    const std::string root = home + "/data";
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/bin").c_str(), 0700);
    ::mkdir((home + "/.claude").c_str(), 0700);
    write(root + "/bin/ferrolune-hook", "#!/bin/sh\n", 0700);
    const AgentConfigIntegration editor(home, root, root + "/bin/ferrolune-hook");
    const std::string settings = largeSettings();
    for (auto _ : state) {
        state.PauseTiming();
        write(home + "/.claude/settings.json", settings, 0600);
        ::unlink((root + "/private/claude/ownership.json").c_str());
        ::unlink((root + "/private/claude/original-statusline.json").c_str());
        state.ResumeTiming();
        const auto plan = editor.plan(AgentConfigProvider::claude, true, false);
        benchmark::DoNotOptimize(editor.apply(plan, {plan.id, plan.provider, true}));
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_PlanAndApplyLargeSettings)->Unit(benchmark::kMillisecond);

void BM_InstallRelayTool(benchmark::State& state)
{
    QTemporaryDir directory;
    const std::string base = directory.path().toStdString();
    const std::string bundle = base + "/libexec";
    const std::string data = base + "/data";
    ::mkdir(bundle.c_str(), 0755);
    ::mkdir(data.c_str(), 0700);
    write(bundle + "/build-info.json",
          nlohmann::json{{"CFBundleIdentifier", "app.ferrolune.Ferrolune.Preview"},
                         {"FerroluneBuildProfile", "qa"},
                         {"FerroluneDataDirectory", data}}
              .dump(),
          0644);
    std::string tools[2];
    std::mt19937 random(7);
    for (auto& tool : tools) {
        tool.resize(9 * 1024 * 1024);
        for (auto& byte : tool)
            byte = static_cast<char>(random());
    }
    AgentHookInstaller installer(AgentHookInstaller::Verify{});
    installer.defaultDataDirectory = base + "/default";
    installer.previewBundleIdentifier = "app.ferrolune.Ferrolune.Preview";
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round replaces the installed tool with the other one.
        write(bundle + "/ferrolune-hook", tools[next], 0755);
        installer.verify =
            AgentHookInstaller::builtInSignature("app.ferrolune.Ferrolune.Preview", sha256Hex(tools[next]));
        next ^= 1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(installer.install(installer.plan(bundle, data + "/official-hooks")));
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_InstallRelayTool)->Unit(benchmark::kMillisecond);

// A Kimi Code config.toml near its size limit made of one-key tables, the worst shape for a
// check that compares tables with the keys seen before.
void BM_CheckKimiTables(benchmark::State& state)
{
    std::string bytes;
    for (int index = 0; bytes.size() < KimiHookDocument::sizeLimit - 32; ++index)
        bytes += "[t" + std::to_string(index) + "]\nk = 1\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(KimiHookDocument(bytes).lines().size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_CheckKimiTables)->Unit(benchmark::kMillisecond);

} // namespace
