// Runs one of the HTTP clients against one URL in a process of its own and prints how it ended
// and the process's peak resident memory: "<outcome> <VmHWM in kB>".
//   hostile_http_client <client> <url> <stall milliseconds> [trusted certificate PEM]
// The stall blocks the event loop once, as soon as the request was started.

#include "core/harness/DeepSeekHarnessService.h"
#include "core/harness/DeepSeekHarnessURLSessionTransport.h"
#include "core/harness/DeepSeekHarnessWeb.h"
#include "core/network/BoundedHttpRequest.h"
#include "core/servers/OpenCodeServerHTTP.h"
#include "core/usage/AccountUsageHTTP.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <qcoro/qcorotask.h>

using namespace ferrolune;
using namespace std::chrono_literals;

namespace {

QByteArray peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0);
    return "?";
}

QCoro::Task<QByteArray> bodyOf(QByteArray client, QUrl url, QByteArray certificate)
{
    if (client == "request") {
        const BoundedHttpRequest::Limits limits{1048576, 4000ms, 8000ms};
        co_return (co_await BoundedHttpRequest::run(QNetworkRequest(url), "GET", {}, limits)).body;
    }
    if (client == "webprobe") {
        co_await DeepSeekHarnessWeb::confirmDefaultURL(DeepSeekHarnessWeb::probe(url, {4000ms, 8000ms}), url);
        co_return QByteArray("confirmed");
    }
    if (client == "opencode")
        co_return co_await OpenCodeServerHTTP({4000ms, 8000ms}).read(QNetworkRequest(url), nullptr);
    if (client == "dsh") {
        DeepSeekHarnessURLSessionTransport transport({4000ms, 8000ms});
        co_return (co_await transport.request(DeepSeekHarnessService::request(url, "GET"), 4096, nullptr))
            .body;
    }
    AccountUsageHTTP usage({4000ms, 8000ms}, QSslCertificate::fromData(certificate));
    co_return co_await usage.read({QNetworkRequest(url), "GET", {}}, nullptr);
}

QCoro::Task<> run(QByteArray client, QUrl url, QByteArray certificate)
{
    QByteArray outcome;
    try {
        outcome = "answered:" + QByteArray::number((co_await bodyOf(client, url, certificate)).size());
    } catch (const std::exception& error) {
        outcome = error.what();
    }
    std::printf("%s %s\n", outcome.constData(), peakResidentKilobytes().constData());
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 4)
        return 2;
    QByteArray certificate;
    if (argc > 4) {
        QFile file(QString::fromLocal8Bit(argv[4]));
        if (file.open(QIODevice::ReadOnly))
            certificate = file.readAll();
        // The plain request trusts what every TLS connection of this process trusts.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromData(certificate));
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    const auto stall = std::chrono::milliseconds(QByteArray(argv[3]).toInt());
    if (stall.count() > 0)
        QTimer::singleShot(0, [stall] {
            const auto end = std::chrono::steady_clock::now() + stall;
            while (std::chrono::steady_clock::now() < end) {
            }
        });
    run(argv[1], QUrl(QString::fromLocal8Bit(argv[2])), certificate);
    return application.exec();
}
