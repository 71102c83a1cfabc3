// One scan of the local listeners with 50 development servers running.
#include "bench/support/PeakMemory.h"
#include "core/servers/LocalServerMonitor.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Children of this process, each listening on one loopback port until killed.
class Listeners final
{
public:
    explicit Listeners(int count)
    {
        // Ports that cannot be bound are skipped, so the children need not sit on consecutive
        // ports: with 3000 taken and the next ones free, 50 listeners use 3001 to 3050. If the
        // range runs out first, fewer than the requested count remain.
        for (int port = 3000; port <= 9999 && static_cast<int>(m_children.size()) < count; ++port) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(fd, 4) != 0) {
                ::close(fd);
                continue;
            }
            // The child inherits the listening descriptor, so the port stays open after the parent
            // closes its own copy below. Closing it before the next fork also keeps later children
            // from holding earlier ports.
            const pid_t child = ::fork();
            if (child == 0) {
                // pause() returns once a signal handler has run, so the loop keeps the child from
                // falling through into the benchmark code.
                for (;;)
                    ::pause();
            }
            ::close(fd);
            m_children.push_back(child);
        }
    }
    ~Listeners()
    {
        // SIGKILL ends the endless wait, and waitpid() then reaps the child, so its port is
        // released before the destructor moves on.
        for (const pid_t child : m_children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;

private:
    std::vector<pid_t> m_children;
};

void BM_ScanFiftyListeners(benchmark::State& state)
{
    const Listeners listeners(50);
    qsizetype found = 0;
    for (auto _ : state) {
        const auto endpoints =
            ferrolune::LocalServerMonitor::scanSync(ferrolune::LocalServerMonitor::defaultLsof);
        // Overwritten on each pass, so the counter reports the last scan only.
        found = endpoints.size();
        benchmark::DoNotOptimize(endpoints.data());
    }
    state.counters["endpoints"] = static_cast<double>(found);
    state.counters["peak_rss_kib"] = static_cast<double>(ferrolune::bench::peakResidentKiB());
}
BENCHMARK(BM_ScanFiftyListeners)->Unit(benchmark::kMillisecond);

} // namespace
