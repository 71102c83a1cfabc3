// One dsh session-list read over loopback: 500 rows in a reply of about 2 MiB, on a connected
// service (the two pings, the request and the decoding), with the peak memory it reached.

#include "bench/support/PeakMemory.h"
#include "core/harness/DeepSeekHarnessService.h"
#include "core/harness/DeepSeekHarnessURLSessionTransport.h"
#include "core/json/JsonText.h"
#include "testsupport/network/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace ferrolune {
namespace {

using LoopbackHttpServer = loopback::LoopbackHttpServer;

template <typename T> T wait(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    auto run = [](QCoro::Task<T> inner, std::optional<T>& out, QEventLoop& done) -> QCoro::Task<> {
        out = co_await std::move(inner);
        done.quit();
    };
    auto runner = run(std::move(task), result, loop);
    if (!result)
        loop.exec();
    return std::move(*result);
}

QCoro::Task<int> connected(DeepSeekHarnessService& service)
{
    co_await service.connect();
    co_return 0;
}

// 500 rows padded so the whole reply comes close to the 2 MiB cap.
QByteArray listReply(const QByteArray& rpcId)
{
    Json items = Json::array();
    for (int i = 0; i < 500; ++i)
        items.push_back({{"sessionId", "session-" + std::to_string(i)},
                         {"running", i % 3 == 0},
                         {"agentAvailable", true},
                         {"blank", false},
                         {"formatStatus", "current"},
                         {"title", std::string(4000, 't')}});
    const Json document = {{"type", "server-response"},
                           {"rpcId", rpcId.toStdString()},
                           {"result", {{"ok", true}, {"value", {{"items", items}}}}}};
    return QByteArray::fromStdString(document.dump());
}

void snapshot500Rows(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "harness_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);

    LoopbackHttpServer server;
    const QByteArray cookie =
        DeepSeekHarnessService::cookieName(QUrl(QString::fromUtf8(server.origin()))).toUtf8() + "=v2.a.b";
    server.setHandler([cookie](const LoopbackHttpServer::Request& request) {
        if (request.target.startsWith("/connect?"))
            return LoopbackHttpServer::response(
                302, {{"Location", "./api/remote.mux"},
                      {"Set-Cookie", cookie + "; Path=/; HttpOnly; SameSite=Strict"}});
        if (request.target == "/api/remote.mux") {
            LoopbackHttpServer::Reply upgrade;
            upgrade.webSocket = true;
            return upgrade;
        }
        const auto rpcId =
            QByteArray::fromStdString(Json::parse(request.body.toStdString())["rpcId"].get<std::string>());
        return LoopbackHttpServer::response(200, {{"Content-Type", "application/json"}}, listReply(rpcId));
    });

    const QString launch = QStringLiteral("http://127.0.0.1:%1/?token=%2")
                               .arg(server.port())
                               .arg(QStringLiteral("abcdefghijABCDEFGHIJ0123456789_-abcdefghijk"));
    DeepSeekHarnessService service(launch, std::make_unique<DeepSeekHarnessURLSessionTransport>());
    wait(connected(service));
    for (auto _ : state)
        benchmark::DoNotOptimize(wait(service.snapshot()));
    state.counters["peak_rss_KiB"] = static_cast<double>(bench::peakResidentKiB());
}

BENCHMARK(snapshot500Rows)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ferrolune
