#include "app/harness/DeepSeekHarnessServiceController.h"
#include "core/harness/DeepSeekHarnessKeychainConnectionVault.h"
#include "core/harness/DeepSeekHarnessService.h"
#include "core/harness/DeepSeekHarnessURLSessionTransport.h"
#include "tests/core/harness/FakeDsh.h"
#include "tests/core/harness/HarnessTestSupport.h"
#include "tests/testsupport/store/FakeStoreClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ferrolune::test::connectionEndToEndTest {
namespace {

// The real service against a loopback dsh, with the vault on the private keyring.
std::unique_ptr<DeepSeekHarnessServiceController> controllerFor(FakeStoreClock& clock,
                                                                std::atomic<bool>& flag)
{
    return std::make_unique<DeepSeekHarnessServiceController>(
        [](const QString& url) {
            return std::make_shared<DeepSeekHarnessService>(
                url, std::make_unique<DeepSeekHarnessURLSessionTransport>());
        },
        clock, std::make_shared<DeepSeekHarnessKeychainConnectionVault>(u"org.example.ferrolune-e2e"_s),
        [&flag] { return flag.load(); }, [&flag](bool allowed) { flag = allowed; });
}

bool waitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(10);
    return condition();
}

TEST(ConnectionEndToEndTest, firstAcceptedListIsRememberedAndRestoredSilentlyByTheNextRun)
{
    static int argc = 1;
    static char name[] = "keyring_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
    ferrolune::loopback::LoopbackHttpServer server;
    FakeDsh dsh{server};
    dsh.serve();
    FakeStoreClock clock;
    std::atomic<bool> flag = false;
    {
        auto first = controllerFor(clock, flag);
        first->configure(true);
        ASSERT_TRUE(first->connectLaunchURL(test::launchURL(server.port())));
        ASSERT_TRUE(waitUntil([&] { return first->credentialSaved(); }))
            << first->error().value_or(QString()).toStdString()
            << first->credentialError().value_or(QString()).toStdString();
        EXPECT_TRUE(first->connected());
        EXPECT_TRUE(flag);
        QCoro::waitFor(first->finishCredentialChanges(1));
    }
    auto second = controllerFor(clock, flag);
    second->configure(true);
    ASSERT_TRUE(waitUntil([&] { return second->connected(); }))
        << second->credentialError().value_or(QString()).toStdString();
    EXPECT_TRUE(second->credentialSaved());
    second->disconnect(true);
    EXPECT_TRUE(waitUntil([&] { return !second->credentialBusy(); }));
    EXPECT_FALSE(flag);
}

} // namespace
} // namespace ferrolune::test::connectionEndToEndTest
