// The installation scan over a home with the eight command-line agents installed through npm
// and 64 nvm versions: a cold scan (a new scanner, whose construction lists nvm) and a warm one.
#include "bench/support/PeakMemory.h"
#include "core/installations/AgentInstallationScanner.h"
#include "core/model/AgentCatalog.h"

#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using namespace ferrolune;
namespace fs = std::filesystem;

// A throwaway home on disk, built by the constructor and deleted by the destructor. Each instance
// gets its own directory, so repeated calls of a benchmark function do not collide.
class Home
{
public:
    Home()
    {
        // Must be a writable array: mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/ferrolune-installations-bench-XXXXXX";
        m_path = ::mkdtemp(pattern);
        const std::string prefix = m_path + "/.npm-global";
        for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
            // Agents without a package are left out, and only the first package of the others is
            // installed.
            const auto& packages = descriptor.versionSources.packages;
            if (packages.isEmpty())
                continue;
            const std::string name = packages.first().name.toStdString();
            const std::string package = prefix + "/lib/node_modules/" + name;
            std::string bin = "{";
            for (const QString& command : descriptor.versionSources.commands) {
                // A size above 1 means an entry is already there and a comma is needed. Commands a
                // and b give {"a":"bin/cli.js","b":"bin/cli.js", and the braces added with
                // package.json close this object and the outer one.
                bin += (bin.size() > 1 ? ",\"" : "\"") + command.toStdString() + "\":\"bin/cli.js\"";
                fs::create_directories(prefix + "/bin");
                // The link may precede its target, which is written after the loop. An existing
                // link makes this throw, so no two agents may share a command name.
                fs::create_symlink(package + "/bin/cli.js", prefix + "/bin/" + command.toStdString());
            }
            write(package + "/package.json",
                  R"({"name":")" + name + R"(","version":"1.2.3","bin":)" + bin + "}}", 0644);
            write(package + "/bin/cli.js", "#!/usr/bin/env node\n", 0755);
        }
        // Creates v20.0.0 to v20.63.0 with empty directories: more places to search, but no
        // further agents.
        for (int minor = 0; minor < 64; ++minor) {
            const std::string version = m_path + "/.nvm/versions/node/v20." + std::to_string(minor) + ".0";
            fs::create_directories(version + "/bin");
            fs::create_directories(version + "/lib/node_modules");
            ::chmod(version.c_str(), 0755);
        }
    }
    ~Home() { fs::remove_all(m_path); }
    QString path() const { return QString::fromStdString(m_path); }

private:
    // Creates missing parent directories first; the chmod makes the mode independent of the umask.
    static void write(const std::string& path, const std::string& content, mode_t mode)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << content;
        ::chmod(path.c_str(), mode);
    }

    std::string m_path;
};

// A high-water mark of the whole process, so the warm figure can include memory used by the cold
// benchmark before it.
double peakResidentMiB()
{
    return static_cast<double>(ferrolune::bench::peakResidentKiB()) / 1024.0;
}

AgentInstallationScanner scannerOf(const Home& home)
{
    return AgentInstallationScanner(home.path(), QStringList(), std::nullopt, {});
}

void BM_ScanCold(benchmark::State& state)
{
    const Home home;
    // Only the scanner is cold: the home is built once, outside the timing, and the file cache is
    // not dropped between rounds.
    for (auto _ : state)
        benchmark::DoNotOptimize(scannerOf(home).scan());
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_ScanCold)->Unit(benchmark::kMillisecond);

void BM_ScanWarm(benchmark::State& state)
{
    const Home home;
    const AgentInstallationScanner scanner = scannerOf(home);
    // An exact count, to be adjusted when the number of versions in Home or the scanner's other
    // directories change. SkipWithError does not return; it keeps the timed loop below from
    // running.
    if (scanner.commandDirectories().size() != 70)
        state.SkipWithError("the nvm versions were not picked up");
    const auto first = scanner.scan();
    // Counts installations with a version that was read, not just those found, so a scan that
    // misses the fixture's packages is not timed.
    if (std::count_if(first.cbegin(), first.cend(),
                      [](const AgentInstallation& i) { return i.version.has_value(); }) != 8)
        state.SkipWithError("the fixture's eight versions were not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(scanner.scan());
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_ScanWarm)->Unit(benchmark::kMillisecond);

} // namespace
