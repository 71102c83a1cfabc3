/*
 * Checks that the usage transport sends its request over TLS only after the server's certificate
 * has been accepted. A local server presents a self-signed certificate and counts the requests it
 * can read in full. The test reads twice from that server, first trusting no authority and then
 * trusting the certificate itself, so trust is the one thing that changes between the reads.
 */
#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "core/usage/AccountUsageHTTP.h"
#include "core/usage/AccountUsageReadError.h"
#include "testsupport/network/SelfSignedCertificate.h"

#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <gtest/gtest.h>

namespace accountUsageHTTPSTest {

using namespace ferrolune;
using namespace ferrolune::test;
using ferrolune::loopback::selfSignedLocalhost;
using namespace std::chrono_literals;

namespace {

class AccountUsageHTTPSTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    AccountUsageHTTPSTest()
    {
        // The certificate is also kept as a member, since a self-signed certificate is its own
        // authority and the test later hands it to the client as one.
        const auto [certificatePem, keyPem] = selfSignedLocalhost();
        certificate = QSslCertificate(certificatePem);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
        server.setSslConfiguration(tls);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection())) {
                QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so it is counted and answered only once the
                    // blank line that ends its headers is there.
                    received += socket->readAll();
                    if (!received.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                    socket->disconnectFromHost();
                });
            }
        });
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    }

    QByteArray read(std::optional<QList<QSslCertificate>> trusted)
    {
        AccountUsageHTTP transport({2000ms, 4000ms}, std::move(trusted));
        const QUrl url(QStringLiteral("https://127.0.0.1:%1/usage").arg(server.serverPort()));
        return waitForTask(transport.read({QNetworkRequest(url), "GET", {}}, nullptr));
    }

    QSslServer server;
    QSslCertificate certificate;
    QByteArray received;
    int requests = 0;
};

} // namespace

TEST_F(AccountUsageHTTPSTest, TalksOnlyToAServerItsAuthoritiesVouchFor)
{
    try {
        // An empty list trusts nobody, so the handshake has to fail. If read returns all the same,
        // the next line records the failure.
        read(QList<QSslCertificate>());
        ADD_FAILURE() << "an untrusted server was read";
    } catch (const AccountUsageReadError& error) {
        EXPECT_EQ(error.reason(), AccountUsageReadError::Case::requestFailed);
    }
    // An error alone would not show this: the request could have been sent before the refusal.
    EXPECT_EQ(requests, 0) << "the request went to an untrusted server";

    EXPECT_EQ(read(QList<QSslCertificate>{certificate}), "{}");
    EXPECT_EQ(requests, 1);
}

} // namespace accountUsageHTTPSTest
