/*
 * Drives an account usage controller against a loopback HTTP server, over a temporary directory
 * that holds both vendors' credential files and the controller's data directory. The fixture
 * supplies the files, the server's answers and a clock that tests move by hand; each fixture test
 * then builds its controller, flips switches or asks for refreshes, and lets waitUntilIdle() run
 * the event loop until no read is under way. Results are judged from states(), the number of
 * requests the server saw and the preferences file on disk. A last test needs none of this and
 * checks how a read error becomes a message and a recovery.
 */
#include "app/usage/AccountUsageController.h"

#include "core/model/Cancelled.h"
#include "core/usage/AccountUsageHTTP.h"
#include "core/usage/AccountUsageReadError.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/network/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <filesystem>
#include <gtest/gtest.h>

namespace accountUsageControllerTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ferrolune::loopback::LoopbackHttpServer;

namespace {

// The tests ask only whether a snapshot comes of these answers, not for its numbers, so the bodies
// hold little more than one balance each.
const char* const kimiAnswer = R"({"usages":{"limit_7d":{"used_ratio":0.5}}})";
const char* const workBuddyAnswer = R"({"code":0,"data":{"limitNum":10,"credit":1}})";

// Signal spies and network replies need an event loop, and Qt allows one application object per
// process, so an existing one is reused. The object is never deleted and serves the tests that
// follow.
void ensureApplication()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so they must be
    // static; locals would dangle once this function returns.
    static int argc = 1;
    static char name[] = "usage_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

class AccountUsageControllerTest : public ::testing::Test
{
protected:
    // Runs before the first fixture is constructed. A call in the constructor's body would come
    // after the members, the server among them, had been built without an application.
    static void SetUpTestSuite() { ensureApplication(); }

    AccountUsageControllerTest()
    {
        // Both files lie where the reader looks below the home that controller() gives it. The
        // domain here must stay the same as the one listed in workBuddyDomains there.
        place(directory.file(".kimi/credentials/kimi-code.json"), R"({"access_token":"k"})");
        place(directory.file(".config/CodeBuddyExtension/Data/Public/auth/workbuddy-desktop.info"),
              R"({"auth":{"accessToken":"a.b.c","domain":"billing.test"},"account":{"uid":"u"}})");
        answerWith(200);
    }

    static void place(const std::string& path, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, content);
    }

    // Lies in the data directory that controller() passes on. A test that wants the controller to
    // start from given preferences must write them before it builds the controller.
    std::string preferences() const { return directory.file("data/account-usage-preferences.json"); }

    // Both vendors get their good answer, or both the given failing status.
    void answerWith(int status, int dribbleInterval = 0)
    {
        // The handler runs after answerWith() has returned, so it captures both values by copy.
        // Both vendors share one server, and the path tells them apart: a target starting with
        // /coding gets the Kimi answer, any other the WorkBuddy one.
        server.setHandler([status, dribbleInterval](const LoopbackHttpServer::Request& request) {
            const QByteArray body = request.target.startsWith("/coding") ? kimiAnswer : workBuddyAnswer;
            auto reply = LoopbackHttpServer::response(status, {}, status == 200 ? body : QByteArray("no"));
            if (dribbleInterval > 0) {
                reply.dribbleBytes = 8;
                reply.dribbleInterval = dribbleInterval;
            }
            return reply;
        });
    }

    std::unique_ptr<AccountUsageController> controller()
    {
        AccountUsageEndpoints endpoints;
        // One origin serves both vendors, which is why the handler has to look at the request's
        // path.
        endpoints.workBuddyService = QUrl(QString::fromUtf8(server.origin()));
        endpoints.kimiCodeService = endpoints.workBuddyService;
        endpoints.workBuddyDomains = {u"billing.test"_s};
        AccountUsageReader reader(
            QString::fromStdString(directory.path()),
            std::make_shared<AccountUsageHTTP>(AccountUsageHTTP::Deadlines{2000ms, 4000ms}, std::nullopt), {},
            endpoints);
        // The clock reads the fixture's `now` at each call, so a test can move time under a living
        // controller. The closure holds `this`, so the controller must not outlive the fixture.
        return std::make_unique<AccountUsageController>(QString::fromStdString(directory.file("data")),
                                                        std::move(reader), [this] { return now; });
    }

    // Returns at once when nothing is refreshing; otherwise each round runs the event loop until
    // the next changed signal and looks again. Five seconds without a signal fail the test, but
    // ASSERT_TRUE leaves only this helper, so the caller's next lines still run.
    static void waitUntilIdle(AccountUsageController& usage)
    {
        const auto busy = [&] {
            const auto states = usage.states();
            return std::any_of(states.begin(), states.end(),
                               [](const auto& state) { return state.refreshing; });
        };
        QSignalSpy spy(&usage, &AccountUsageControllerInterface::changed);
        while (busy())
            ASSERT_TRUE(spy.wait(5000));
    }

    TemporaryDirectory directory;
    LoopbackHttpServer server;
    double now = 1000;
};

} // namespace

// A refused file leaves the connection off and shows an error. Switching on is then refused too,
// switching off takes effect with its own message, and the file keeps its content through both
// attempts. The padding fixes the length exactly: 4095 bytes in all are accepted, 4096 are not.
TEST_F(AccountUsageControllerTest, BlocksUnusablePreferencesAndLeavesThemAlone)
{
    const std::string valid = R"({"schemaVersion":1,"kimiCodeEnabled":true})";
    const struct
    {
        const char* name;
        std::string content;
        bool link;
        bool usable;
    } cases[] = {
        {"largest", valid + std::string(4095 - valid.size(), ' '), false, true},
        {"too large", valid + std::string(4096 - valid.size(), ' '), false, false},
        {"link", valid, true, false},
        {"other version", R"({"schemaVersion":2,"kimiCodeEnabled":true})", false, false},
        {"not a switch", R"({"schemaVersion":1,"kimiCodeEnabled":"yes"})", false, false},
        {"missing switch", R"({"schemaVersion":1})", false, false},
    };
    for (const auto& item : cases) {
        // Each case starts without a data directory, since create_symlink() throws when the name
        // is taken by the file of the case before. remove_all() deletes a link itself and not its
        // target, so a later case does not write through it.
        std::filesystem::remove_all(directory.file("data"));
        if (item.link) {
            // The target's content is valid, so being a link is the sole reason for the refusal.
            place(directory.file("elsewhere.json"), item.content);
            std::filesystem::create_directories(directory.file("data"));
            std::filesystem::create_symlink(directory.file("elsewhere.json"), preferences());
        } else {
            place(preferences(), item.content);
        }
        auto usage = controller();
        const auto kimi = usage->states().value(AgentProvider::kimiCode);
        EXPECT_EQ(kimi.enabled, item.usable) << item.name;
        if (item.usable) {
            EXPECT_EQ(kimi.error, std::nullopt) << item.name;
            continue;
        }
        EXPECT_EQ(kimi.error, u"额度连接偏好无法读取，原文件已保留。"_s) << item.name;
        usage->setKimiEnabled(true);
        EXPECT_FALSE(usage->states().value(AgentProvider::kimiCode).enabled) << item.name;
        EXPECT_EQ(usage->states().value(AgentProvider::kimiCode).error,
                  u"额度连接偏好无法保存，尚未连接。"_s);
        usage->setKimiEnabled(false);
        EXPECT_EQ(usage->states().value(AgentProvider::kimiCode).error,
                  u"额度连接偏好无法保存；本次断开仍已生效。"_s);
        EXPECT_EQ(readFile(preferences()), item.content) << item.name;
    }
}

TEST_F(AccountUsageControllerTest, StoresTheSwitchAndReadsWhenActive)
{
    auto usage = controller();
    // No preferences exist yet, so there is no entry at all, which differs from an entry that is
    // switched off.
    EXPECT_FALSE(usage->states().contains(AgentProvider::kimiCode));
    usage->configure(true);
    EXPECT_TRUE(server.requests().isEmpty()) << "a provider never switched on was read";
    usage->setKimiEnabled(true);
    // Compared before the event loop runs, so the switch is saved within the call. The comparison
    // is of exact text: key order and spacing count.
    EXPECT_EQ(readFile(preferences()), R"({"schemaVersion":1,"kimiCodeEnabled":true})");
    waitUntilIdle(*usage);
    const auto kimi = usage->states().value(AgentProvider::kimiCode);
    ASSERT_TRUE(kimi.snapshot);
    EXPECT_EQ(kimi.lastReadAt, kimi.snapshot->updatedAt);
    // WorkBuddy's credential file exists as well, but its switch was never set, so one snapshot is
    // all there is.
    EXPECT_EQ(usage->snapshots().size(), 1);
}

TEST_F(AccountUsageControllerTest, RefreshesOnlyWhenAllowedAndAtMostOnceAMinute)
{
    auto usage = controller();
    QSignalSpy changes(usage.get(), &AccountUsageControllerInterface::changed);
    usage->setWorkBuddyEnabled(true);
    // Drops the signal of the switch itself, so that the count below covers the two refused
    // refreshes alone.
    changes.clear();
    usage->refresh(AgentProvider::workBuddy); // inactive
    usage->refresh(AgentProvider::kimiCode);  // never switched on
    EXPECT_EQ(changes.size(), 0);

    usage->configure(true);
    usage->refresh(AgentProvider::workBuddy); // in flight already
    waitUntilIdle(*usage);
    EXPECT_EQ(server.requests().size(), 1);

    // The first read was at 1000. At 1059.9 refreshAll() sends nothing, and at 1060, a full minute
    // later, it reads again.
    now += 59.9;
    usage->refreshAll();
    EXPECT_EQ(server.requests().size(), 1);
    now += 0.1;
    usage->refreshAll();
    waitUntilIdle(*usage);
    EXPECT_EQ(server.requests().size(), 2);

    // After a stop the next periodic refresh reads at once.
    usage->configure(false);
    usage->configure(true);
    waitUntilIdle(*usage);
    usage->refreshAll();
    waitUntilIdle(*usage);
    // The clock has not moved since the second read, yet the count goes from 2 to 3: the stop
    // lifts the minute's limit. The restart and the refreshAll() after it together make one read,
    // not two.
    EXPECT_EQ(server.requests().size(), 3);
    usage->configure(false);
    usage->refreshAll();
    waitUntilIdle(*usage);
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(AccountUsageControllerTest, DropsResultsOfStoppedReads)
{
    auto usage = controller();
    usage->configure(true);
    answerWith(200, 40);
    usage->setWorkBuddyEnabled(true);
    // Nothing runs the event loop between the two switches, so the first read is stopped before
    // its request goes out, and the state says idle without any wait.
    usage->setWorkBuddyEnabled(false);
    auto state = usage->states().value(AgentProvider::workBuddy);
    EXPECT_FALSE(state.refreshing);
    // Switched on again: only the newer read counts, and it fails.
    answerWith(500);
    usage->setWorkBuddyEnabled(true);
    waitUntilIdle(*usage);
    // Gives a result of the stopped read another 300 ms to turn up. The state checked afterwards
    // must still be the newer read's failure.
    QSignalSpy late(usage.get(), &AccountUsageControllerInterface::changed);
    late.wait(300);
    state = usage->states().value(AgentProvider::workBuddy);
    EXPECT_EQ(state.snapshot, std::nullopt);
    EXPECT_EQ(state.error, u"额度读取失败，请检查网络后刷新。"_s);
    // The read stopped before its request left never sent it.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(AccountUsageControllerTest, AFailureDropsTheBalanceButKeepsWhenItWasRead)
{
    auto usage = controller();
    usage->configure(true);
    usage->setWorkBuddyEnabled(true);
    waitUntilIdle(*usage);
    const auto read = usage->states().value(AgentProvider::workBuddy);
    ASSERT_TRUE(read.snapshot);

    answerWith(403);
    // The clock stands still here and the read still happens: a refresh of one provider is not
    // held to the minute that limits refreshAll().
    usage->refresh(AgentProvider::workBuddy);
    waitUntilIdle(*usage);
    const auto failed = usage->states().value(AgentProvider::workBuddy);
    EXPECT_EQ(failed.snapshot, std::nullopt);
    EXPECT_EQ(failed.lastReadAt, read.lastReadAt);
    EXPECT_EQ(failed.error, u"来源拒绝额度查询，请确认账户权限后刷新。"_s);
    EXPECT_TRUE(usage->snapshots().isEmpty());

    // A stop clears the error but keeps the switch and the time of the last read.
    usage->configure(false);
    const auto stopped = usage->states().value(AgentProvider::workBuddy);
    EXPECT_TRUE(stopped.enabled);
    EXPECT_EQ(stopped.error, std::nullopt);
    EXPECT_EQ(stopped.lastReadAt, read.lastReadAt);
}

// The same error can differ by provider: without a sign-in both get the same words, but only Kimi
// Code is offered a login. A protected credential gives the same text for both and a recovery for
// WorkBuddy alone. An exception of another type falls back to the general message.
TEST(AccountUsageFailureTest, ShowsEachFailureWithItsRecovery)
{
    using Case = AccountUsageReadError::Case;
    const auto kimi = AgentProvider::kimiCode;
    const auto workBuddy = AgentProvider::workBuddy;
    const struct
    {
        AgentProvider provider;
        std::exception_ptr error;
        QString message;
        std::optional<AccountUsageRecovery> recovery;
    } cases[] = {
        {kimi, std::make_exception_ptr(AccountUsageReadError(Case::notSignedIn)),
         u"未找到登录信息，请先在来源应用登录，再刷新额度。"_s, AccountUsageRecovery::kimiCodeLogin},
        {workBuddy, std::make_exception_ptr(AccountUsageReadError(Case::notSignedIn)),
         u"未找到登录信息，请先在来源应用登录，再刷新额度。"_s, std::nullopt},
        {kimi, std::make_exception_ptr(AccountUsageReadError(Case::signInExpired)),
         u"Kimi Code 的访问凭据已失效。请先打开 Kimi Code 后刷新；仍不可用时再登录。Kimi 桌面登录与它独立。"_s,
         AccountUsageRecovery::kimiCodeLogin},
        {workBuddy, std::make_exception_ptr(AccountUsageReadError(Case::signInExpired)),
         u"登录已过期，请在来源应用重新登录，再刷新额度。"_s, std::nullopt},
        {workBuddy, std::make_exception_ptr(AccountUsageReadError(Case::protectedCredential)),
         u"WorkBuddy 已保护登录凭据，当前连接暂不支持自动读取积分。请先在 WorkBuddy 内查看，无需反复授权。"_s,
         AccountUsageRecovery::workBuddyCredits},
        {kimi, std::make_exception_ptr(AccountUsageReadError(Case::protectedCredential)),
         u"WorkBuddy 已保护登录凭据，当前连接暂不支持自动读取积分。请先在 WorkBuddy 内查看，无需反复授权。"_s,
         std::nullopt},
        {kimi, std::make_exception_ptr(AccountUsageReadError(Case::accountChanged)),
         u"来源账户已变化，请刷新额度。"_s, std::nullopt},
        {kimi, std::make_exception_ptr(AccountUsageReadError(Case::unsupported)),
         u"此来源暂未支持账户额度。"_s, std::nullopt},
        {kimi, std::make_exception_ptr(std::runtime_error("other")), u"额度读取失败，请稍后刷新。"_s,
         std::nullopt},
    };
    for (const auto& item : cases) {
        const auto [message, recovery] = AccountUsageController::failure(item.provider, item.error);
        EXPECT_EQ(message, item.message);
        EXPECT_EQ(recovery, item.recovery) << item.message.toStdString();
    }
}

} // namespace accountUsageControllerTest
