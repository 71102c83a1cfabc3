/*
 * Each row starts a HostileHttpServer in the test process, optionally with TLS, and runs the
 * hostile_http_client executable against its origin as a child process. The child prints one line
 * with its outcome word and its peak resident memory in kB. The test compares the word with the
 * row's expectation and the peak with the row's cap plus a fixed allowance. The peer therefore has
 * to exist before the child starts, because its origin is one of the child's arguments.
 */
#include "../../testsupport/Sanitizers.h"
#include "../../testsupport/TemporaryDirectory.h"
#include "../codex/ObserverProbe.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/network/HostileHttpServer.h"
#include "testsupport/network/SelfSignedCertificate.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <gtest/gtest.h>

namespace hostileHttpClientsTest {

using namespace ferrolune;
using namespace ferrolune::test;
using ferrolune::loopback::HostileHttpServer;
using Flood = HostileHttpServer::Flood;

namespace {

// One client against one hostile peer, in a process of its own so that its peak memory is its
// own.
struct HostileCase
{
    // Picks the branch in the helper process. A word other than request, webprobe, opencode and
    // dsh ends up at the usage client there.
    const char* client;
    // Only a label for the test name and failure output; the peer's behaviour comes from head and
    // flood.
    const char* peer;
    QByteArray head;
    Flood flood;
    bool tls;
    // Zero means no stall, since the helper arms its blocking timer only for values above zero.
    int stallMilliseconds;
    // The text of the exception that ended the client. A client that succeeds prints "answered:"
    // and a size instead, which matches no row.
    const char* outcome;
    // Enters only the memory check in this process; it is not passed to the client.
    qint64 capBytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const HostileCase& row, std::ostream* out)
{
    *out << row.client << " against " << row.peer;
}

// Room for the process itself on top of the cap. A dsh row, for example, must stay below 4096 +
// 33554432 = 33558528 bytes.
constexpr qint64 peakAllowance = 32LL * 1024 * 1024;

// `extra` has to consist of whole header lines, each with its own CRLF, because it is pasted in
// before Transfer-Encoding. The blank line at the end closes the head, so whatever the peer sends
// next is body.
QByteArray chunkedHead(const char* status, const char* extra = "")
{
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\n" + extra +
           "Transfer-Encoding: chunked\r\n\r\n";
}

const QByteArray endless401 = chunkedHead("401 Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\n");
const QByteArray endless407 =
    chunkedHead("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"x\"\r\n");
const QByteArray endless200 = chunkedHead("200 OK");
// Announces 100 GiB up front instead of using chunks, so it goes with Flood::body.
const QByteArray declared401 = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                               "Content-Type: text/plain\r\nContent-Length: 107374182400\r\n\r\n";
// Has neither a CRLF after the value nor a closing blank line, so the flood continues this one
// header and the client never reaches a body.
const QByteArray endlessHeader = "HTTP/1.1 200 OK\r\nX-Endless: ";

class HostileHttpClientsTest : public ::testing::TestWithParam<HostileCase>
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }
};

TEST_P(HostileHttpClientsTest, EndsWithItsErrorWithinItsCap)
{
    const HostileCase& row = GetParam();
    TemporaryDirectory directory;
    std::optional<QSslConfiguration> tls;
    QString certificatePath;
    if (row.tls) {
        // The certificate is self-signed, so the same PEM serves as the peer's identity and as the
        // authority the child is told to trust.
        const auto [certificatePem, keyPem] = ferrolune::loopback::selfSignedLocalhost();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificatePem));
        configuration.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
        tls = configuration;
        certificatePath = QString::fromStdString(directory.file("trusted.pem"));
        // Destroyed at the end of this block, which flushes and closes the file before the child
        // opens it.
        QFile file(certificatePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(certificatePem);
    }
    HostileHttpServer peer(row.head, row.flood, tls);

    QProcess client;
    QStringList arguments{QString::fromLatin1(row.client), QString::fromLatin1(peer.origin() + "/probe"),
                          QString::number(row.stallMilliseconds)};
    // The helper replaces its trusted authorities only when this fourth argument is present.
    if (row.tls)
        arguments << certificatePath;
    client.start(QString::fromStdString(test::binaryDirectory() + "/hostile_http_client"), arguments);
    // waitForFinished does not run this thread's event loop, so the peer must be able to serve
    // without it. A minute is well above the 4 s and 8 s limits the helper gives its clients.
    ASSERT_TRUE(client.waitForFinished(60000)) << "the client never ended";
    const QList<QByteArray> report = client.readAllStandardOutput().trimmed().split(' ');
    // The outcome must be a single word: an exception text containing a space would give more than
    // two parts, and a child that printed nothing gives one.
    ASSERT_EQ(report.size(), 2) << client.readAllStandardError().toStdString();
    EXPECT_EQ(report[0], row.outcome);
    // The sanitizers' shadow memory says nothing about what the client held.
    if (!sanitizedBuild) {
        // The helper reports kB, hence the factor 1024.
        EXPECT_LT(report[1].toLongLong() * 1024, row.capBytes + peakAllowance) << "peak resident kB";
    }
}

// Repeats the body limit that the helper passes to BoundedHttpRequest; the two have to change
// together.
constexpr qint64 requestCap = 1048576;
constexpr qint64 probeCap = 8192;
constexpr qint64 openCodeCap = 1048576;
// Repeats the 4096 that the helper passes to the dsh transport's request.
constexpr qint64 dshCap = 4096;
constexpr qint64 usageCap = 524288;

// The same flood ends differently per client: an endless 401 is responseTooLarge for request but
// authentication for opencode and signInExpired for usage. The 1500 ms stalls stay below the
// helper's time limits, so a stalled row expects the same outcome as its unstalled twin.
INSTANTIATE_TEST_SUITE_P(
    EveryClient, HostileHttpClientsTest,
    ::testing::Values(
        HostileCase{"request", "401", endless401, Flood::chunkedBody, false, 0, "responseTooLarge",
                    requestCap},
        HostileCase{"request", "407", endless407, Flood::chunkedBody, false, 0, "responseTooLarge",
                    requestCap},
        HostileCase{"request", "200", endless200, Flood::chunkedBody, false, 0, "responseTooLarge",
                    requestCap},
        HostileCase{"request", "declared401", declared401, Flood::body, false, 0, "responseTooLarge",
                    requestCap},
        HostileCase{"request", "stalled200", endless200, Flood::chunkedBody, false, 1500, "responseTooLarge",
                    requestCap},
        HostileCase{"request", "tlsHeader", endlessHeader, Flood::headerLine, true, 0, "transportFailed",
                    requestCap},
        HostileCase{"webprobe", "401", endless401, Flood::chunkedBody, false, 0, "responseTooLarge",
                    probeCap},
        HostileCase{"webprobe", "407", endless407, Flood::chunkedBody, false, 0, "unrecognizedService",
                    probeCap},
        HostileCase{"webprobe", "declared401", declared401, Flood::body, false, 0, "responseTooLarge",
                    probeCap},
        HostileCase{"webprobe", "stalled401", endless401, Flood::chunkedBody, false, 1500, "responseTooLarge",
                    probeCap},
        HostileCase{"opencode", "401", endless401, Flood::chunkedBody, false, 0, "authentication",
                    openCodeCap},
        HostileCase{"opencode", "407", endless407, Flood::chunkedBody, false, 0, "unavailable", openCodeCap},
        HostileCase{"opencode", "200", endless200, Flood::chunkedBody, false, 0, "invalidResponse",
                    openCodeCap},
        HostileCase{"opencode", "stalled200", endless200, Flood::chunkedBody, false, 1500, "invalidResponse",
                    openCodeCap},
        HostileCase{"dsh", "401", endless401, Flood::chunkedBody, false, 0, "responseTooLarge", dshCap},
        HostileCase{"dsh", "407", endless407, Flood::chunkedBody, false, 0, "responseTooLarge", dshCap},
        HostileCase{"dsh", "200", endless200, Flood::chunkedBody, false, 0, "responseTooLarge", dshCap},
        HostileCase{"dsh", "declared401", declared401, Flood::body, false, 0, "responseTooLarge", dshCap},
        HostileCase{"dsh", "stalled200", endless200, Flood::chunkedBody, false, 1500, "responseTooLarge",
                    dshCap},
        HostileCase{"usage", "401", endless401, Flood::chunkedBody, true, 0, "signInExpired", usageCap},
        HostileCase{"usage", "407", endless407, Flood::chunkedBody, true, 0, "requestFailed", usageCap},
        HostileCase{"usage", "200", endless200, Flood::chunkedBody, true, 0, "invalidResponse", usageCap},
        HostileCase{"usage", "stalled200", endless200, Flood::chunkedBody, true, 1500, "invalidResponse",
                    usageCap},
        HostileCase{"usage", "tlsHeader", endlessHeader, Flood::headerLine, true, 0, "requestFailed",
                    usageCap}),
    [](const ::testing::TestParamInfo<HostileCase>& row) {
        // GoogleTest needs unique names made of letters, digits and underscores, so no client may
        // use a peer label twice. One result is "dsh_declared401".
        return std::string(row.param.client) + "_" + row.param.peer;
    });

} // namespace

} // namespace hostileHttpClientsTest
