#include "app/harness/DeepSeekHarnessServiceController.h"

#include "RecordingVault.h"
#include "ScriptedHarnessClient.h"
#include "tests/testsupport/store/FakeStoreClock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;

namespace ferrolune {
namespace {

using test::RecordingVault;
using test::ScriptedHarnessClient;
using Failure = DeepSeekHarnessServiceErrorCase;

const QString launchURL = u"http://127.0.0.1:9/?token=t"_s;

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "harness_tests";
    static char* argv[] = {name, nullptr};
    // Other tests of this program may have made it first.
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *instance;
}

// A controller over scripted clients, a recording vault and a fake clock.
class ControllerTest : public ::testing::Test
{
protected:
    ControllerTest() { application(); }

    std::unique_ptr<DeepSeekHarnessServiceController> make()
    {
        return std::make_unique<DeepSeekHarnessServiceController>(
            [this](const QString& url) -> std::shared_ptr<DeepSeekHarnessServiceClient> {
                if (!url.startsWith(u"http://127.0.0.1"_s))
                    throw DeepSeekHarnessServiceError(Failure::invalidLaunchURL);
                auto client = std::make_shared<ScriptedHarnessClient>();
                if (nextClient)
                    client = std::exchange(nextClient, nullptr);
                clients.append(client);
                return client;
            },
            clock, vault, [this] { return restoreFlag.load(); },
            [this](bool allowed) {
                if (failFlag)
                    throw DeepSeekHarnessConnectionVaultError(
                        DeepSeekHarnessConnectionVaultError::Case::unavailable);
                restoreFlag = allowed;
            });
    }

    // Lets queued results (keyring work, woken tasks) reach the controller.
    static void settle(int turns = 20)
    {
        for (int turn = 0; turn < turns; ++turn) {
            QCoreApplication::processEvents();
            QTest::qWait(2);
        }
    }

    FakeStoreClock clock;
    std::shared_ptr<RecordingVault> vault = std::make_shared<RecordingVault>();
    std::atomic<bool> restoreFlag = false;
    std::atomic<bool> failFlag = false;
    std::shared_ptr<ScriptedHarnessClient> nextClient;
    QList<std::shared_ptr<ScriptedHarnessClient>> clients;
};

TEST_F(ControllerTest, failedPassesBackOffAndOneAcceptedPassResetsTheWait)
{
    nextClient = std::make_shared<ScriptedHarnessClient>();
    for (int each = 0; each < 5; ++each)
        nextClient->connects.append(Failure::connectionFailed);
    auto controller = make();
    controller->configure(true);
    ASSERT_TRUE(controller->connectLaunchURL(launchURL));
    for (int each = 0; each < 5; ++each)
        clock.advance(clock.sleeps().last());
    EXPECT_EQ(clock.sleeps(), (QList<double>{30, 60, 120, 120, 120, 15}));
    EXPECT_TRUE(controller->connected());
    EXPECT_FALSE(controller->error());
}

TEST_F(ControllerTest, rejectedTokenAtConnectStopsUntilANewUrl)
{
    nextClient = std::make_shared<ScriptedHarnessClient>();
    nextClient->connects.append(Failure::authenticationRequired);
    auto controller = make();
    controller->configure(true);
    controller->connectLaunchURL(launchURL);
    EXPECT_TRUE(controller->needsNewURL());
    EXPECT_EQ(controller->error(), u"DSH 的授权网址已失效。粘贴新的启动网址即可更新连接。"_s);
    EXPECT_TRUE(clock.sleeps().isEmpty());

    controller->configure(false);
    controller->configure(true);
    settle();
    EXPECT_TRUE(controller->needsNewURL());
    EXPECT_EQ(clients.first()->calls.count(u"connect"_s), 1);

    controller->connectLaunchURL(launchURL + u"2"_s);
    settle();
    EXPECT_FALSE(controller->needsNewURL());
    EXPECT_TRUE(controller->connected());
}

TEST_F(ControllerTest, rejectedTokenAtSnapshotIsAnOrdinaryFailure)
{
    nextClient = std::make_shared<ScriptedHarnessClient>();
    nextClient->snapshots.append(Failure::authenticationRequired);
    auto controller = make();
    controller->configure(true);
    controller->connectLaunchURL(launchURL);
    EXPECT_FALSE(controller->needsNewURL());
    EXPECT_EQ(controller->error(), u"DSH 暂时离线，正在自动重连；无需重新粘贴网址。"_s);
    EXPECT_EQ(clock.sleeps(), (QList<double>{30}));
}

TEST_F(ControllerTest, invalidPasteOnlySetsTheMessageAndKeepsTheConnection)
{
    auto controller = make();
    controller->configure(true);
    controller->connectLaunchURL(launchURL);
    ASSERT_TRUE(controller->connected());
    EXPECT_FALSE(controller->connectLaunchURL(u"https://example.com"_s));
    EXPECT_TRUE(controller->connected());
    EXPECT_TRUE(controller->error().has_value());
    EXPECT_EQ(clients.size(), 1);
}

TEST_F(ControllerTest, limitedAnswersNotifyOnlyWhenTheKeptEvidenceChanges)
{
    nextClient = std::make_shared<ScriptedHarnessClient>();
    nextClient->snapshots = {ScriptedHarnessClient::States{{u"a"_s, true, true}},
                             Failure::sessionListUnsupported, Failure::sessionListUnsupported,
                             Failure::sessionListUnsupported};
    auto controller = make();
    controller->configure(true);
    controller->connectLaunchURL(launchURL);
    QSignalSpy changed(controller.get(), &DeepSeekHarnessServiceControllerInterface::changed);
    clock.advance(15);
    EXPECT_TRUE(controller->statusReadLimited());
    EXPECT_TRUE(controller->activityEvidence().has_value()); // read 15 s ago: still fresh
    EXPECT_EQ(changed.count(), 1);
    clock.advance(120); // the evidence has expired: dropping it is a change
    EXPECT_FALSE(controller->activityEvidence().has_value());
    EXPECT_EQ(changed.count(), 2);
    clock.advance(120); // same answer, nothing kept: no change
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(clock.sleeps().mid(1), (QList<double>{120, 120, 120}));
    clock.advance(120);
    EXPECT_FALSE(controller->statusReadLimited());
    EXPECT_FALSE(controller->error());
}

TEST_F(ControllerTest, unchangedListNotifiesOnlyWhenItsEvidenceWouldHaveExpired)
{
    auto controller = make();
    controller->configure(true);
    controller->connectLaunchURL(launchURL);
    QSignalSpy changed(controller.get(), &DeepSeekHarnessServiceControllerInterface::changed);
    clock.advance(15);
    EXPECT_EQ(changed.count(), 0);
    // The wait was stretched (the machine slept): the evidence went stale meanwhile.
    clock.setNow(clock.now() + 45);
    clock.advance(15);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ControllerTest, readBalanceCutsTheWaitAndASecondRequestIsIgnored)
{
    DeepSeekHarnessBalance balance;
    balance.wallets = {{u"CNY"_s, Decimal::fromText(std::string_view("12.50")).value()}};
    balance.readAt = 5;
    nextClient = std::make_shared<ScriptedHarnessClient>();
    nextClient->snapshots = {ScriptedHarnessClient::States{}, Failure::responseTooLarge};
    nextClient->balances = {balance};
    auto controller = make();
    controller->configure(true);
    controller->connectLaunchURL(launchURL);
    clock.advance(15);
    ASSERT_EQ(clock.sleeps().last(), 120);
    controller->readBalance();
    controller->readBalance();
    EXPECT_TRUE(controller->balanceRefreshing());
    settle();
    EXPECT_EQ(clients.first()->calls.count(u"balance"_s), 1);
    EXPECT_FALSE(controller->balanceRefreshing());
    ASSERT_TRUE(controller->balance().has_value());
    EXPECT_EQ(controller->balance()->amounts.size(), 1);
    EXPECT_EQ(controller->balance()->updatedAt, 5);
    EXPECT_EQ(controller->balance()->provider, AgentProvider::deepSeekHarness);
}

TEST_F(ControllerTest, lostConnectionDuringBalanceReconnectsAfterFifteenSeconds)
{
    nextClient = std::make_shared<ScriptedHarnessClient>();
    nextClient->balances = {Failure::connectionFailed};
    auto controller = make();
    controller->configure(true);
    controller->connectLaunchURL(launchURL);
    controller->readBalance();
    settle();
    EXPECT_FALSE(controller->connected());
    EXPECT_FALSE(controller->activityEvidence().has_value());
    EXPECT_TRUE(controller->balanceError().has_value());
    EXPECT_EQ(clock.sleeps().last(), 15);
    clock.advance(15);
    EXPECT_EQ(clients.first()->calls.count(u"connect"_s), 2);
    EXPECT_TRUE(controller->connected());
}

TEST_F(ControllerTest, resultsArrivingAfterDisconnectAreDropped)
{
    nextClient = std::make_shared<ScriptedHarnessClient>();
    nextClient->holdSnapshot = std::make_shared<DeepSeekHarnessCompletion>();
    auto hold = nextClient->holdSnapshot;
    auto controller = make();
    controller->configure(true);
    controller->connectLaunchURL(launchURL);
    controller->disconnect(true);
    hold->finish();
    settle();
    EXPECT_FALSE(controller->connected());
    EXPECT_FALSE(controller->enabled());
    EXPECT_FALSE(controller->activityEvidence().has_value());
}

TEST_F(ControllerTest, silentSaveFailureShowsTheMessageAndPollingGoesOn)
{
    vault->failSave = true;
    auto controller = make();
    controller->configure(true);
    controller->connectLaunchURL(launchURL);
    settle();
    EXPECT_EQ(vault->calls(), QStringList{u"save silent"_s});
    EXPECT_FALSE(controller->credentialSaved());
    EXPECT_EQ(controller->credentialError(),
              u"本次连接可用，但尚未记住。点按“记住此连接”后，重开即可自动恢复。"_s);
    EXPECT_FALSE(restoreFlag);
    clock.advance(15);
    EXPECT_TRUE(controller->connected());

    vault->failSave = false;
    controller->rememberConnection(true);
    settle();
    EXPECT_TRUE(controller->credentialSaved());
    EXPECT_TRUE(restoreFlag);
}

TEST_F(ControllerTest, twoDisconnectsQueueTwoForgetsAndOnlyTheSecondApplies)
{
    vault->failClear = true;
    vault->setBlocked(true);
    auto controller = make();
    controller->disconnect(true);
    controller->disconnect(true);
    EXPECT_TRUE(controller->credentialBusy());
    vault->failClear = false;
    vault->setBlocked(false);
    for (int turn = 0; turn < 100 && controller->credentialBusy(); ++turn)
        settle(1);
    EXPECT_EQ(vault->calls(), (QStringList{u"clear user"_s, u"clear user"_s}));
    // The first forget may have failed, but only the second's result is shown.
    EXPECT_FALSE(controller->forgetNeedsRetry());
    EXPECT_FALSE(controller->credentialError());
}

TEST_F(ControllerTest, quitIsRefusedOnlyWhenAForgetLeftBothStepsUndone)
{
    struct Case
    {
        bool flagFails;
        bool clearFails;
        bool quitAllowed;
    };
    for (const Case& each : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true}}) {
        failFlag = each.flagFails;
        vault->failClear = each.clearFails;
        auto controller = make();
        controller->disconnect(true);
        for (int turn = 0; turn < 100 && controller->credentialBusy(); ++turn)
            settle(1);
        EXPECT_EQ(controller->forgetNeedsRetry(), each.clearFails);
        EXPECT_EQ(QCoro::waitFor(controller->finishCredentialChanges(1)), each.quitAllowed);
        if (!each.quitAllowed) {
            EXPECT_EQ(controller->credentialError(), u"连接的忘记操作尚未保存，请重试后再退出。"_s);
        }
    }
}

TEST_F(ControllerTest, quitWithAnInfiniteTimeoutGivesUpAfterFiveSeconds)
{
    vault->setBlocked(true);
    auto controller = make();
    controller->disconnect(true);
    auto finishing = controller->finishCredentialChanges(std::numeric_limits<double>::infinity());
    const double start = clock.uptime();
    bool result = true;
    bool done = false;
    auto observe = [&]() -> QCoro::Task<void> {
        result = co_await std::move(finishing);
        done = true;
    };
    auto observer = observe();
    while (!done && clock.uptime() - start < 10)
        clock.advance(0.02);
    EXPECT_TRUE(done);
    EXPECT_NEAR(clock.uptime() - start, 5, 0.05);
    EXPECT_FALSE(result);
    EXPECT_EQ(controller->credentialError(), u"连接设置仍在保存，请稍后再退出。"_s);
    vault->setBlocked(false);
    for (int turn = 0; turn < 100 && controller->credentialBusy(); ++turn)
        settle(1);
}

TEST_F(ControllerTest, startupRestoresSilentlyOnlyWhenTheFlagIsSet)
{
    vault->saved = launchURL;
    {
        auto controller = make();
        controller->configure(true);
        settle();
        EXPECT_FALSE(controller->enabled());
        EXPECT_TRUE(vault->calls().isEmpty());
    }
    restoreFlag = true;
    auto controller = make();
    controller->configure(true);
    for (int turn = 0; turn < 100 && !controller->connected(); ++turn)
        settle(1);
    EXPECT_EQ(vault->calls(), QStringList{u"load silent"_s});
    EXPECT_TRUE(controller->connected());
    EXPECT_TRUE(controller->credentialSaved());
}

TEST_F(ControllerTest, failedRestoreKeepsTheItemAndOffersARetry)
{
    vault->saved = launchURL;
    vault->failLoad = true;
    restoreFlag = true;
    auto controller = make();
    controller->configure(true);
    for (int turn = 0; turn < 100 && controller->credentialBusy(); ++turn)
        settle(1);
    EXPECT_TRUE(controller->restoreFailed());
    EXPECT_EQ(controller->credentialError(),
              u"暂时无法读取已保存的 DSH 连接。可点按恢复连接，无需重新粘贴。"_s);
    EXPECT_EQ(vault->saved, launchURL);
}

} // namespace
} // namespace ferrolune
