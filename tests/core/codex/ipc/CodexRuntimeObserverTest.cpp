/*
 * Tests the request box that callers share with the observer's thread, and then the observer
 * itself against a fake hub on a real Unix socket in a temporary home. RuntimeProbe supplies the
 * clock and replaces the waits, so minutes of backoff pass at once and each health is recorded
 * with its fake uptime. A test sets onWait before start(), because the hook runs on the observer's
 * thread and changes the surroundings at a chosen moment. It then waits for a recorded health or
 * diagnostic and works out wait lengths from the differences between recorded times.
 */
#include "core/codex/ipc/CodexRuntimeObserver.h"

#include "core/codex/ipc/CodexRuntimeRequests.h"
#include "tests/core/codex/ipc/RuntimeProbe.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/CodexFakeHub.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <climits>
#include <cmath>
#include <dirent.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace codexRuntimeObserverTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Health = CodexRuntimeHealth;

namespace {

TEST(CodexRuntimeRequests, KeepsTheFirstEightLiveSessionsAndTheirReArms)
{
    CodexRuntimeRequests requests;
    const QString notUuid = u"codex-live:not-a-uuid"_s;
    const QString otherSource = u"claude:"_s + QString::fromStdString(threadID(9));
    // A valid thread ID under another prefix, so it is the prefix that rules it out, in the
    // requested list and in the re-arms alike.
    requests.configure({sessionID(1), notUuid, otherSource}, {sessionID(1), otherSource});
    auto configuration = requests.configuration();
    EXPECT_EQ(configuration.requested, QStringList{sessionID(1)});
    EXPECT_EQ(configuration.rearm, QSet<QString>{sessionID(1)});
    // Reading the configuration hands the re-arms over and clears them, so one wish is not acted
    // on twice.
    EXPECT_TRUE(requests.configuration().rearm.isEmpty()) << "taken by the iteration";

    QStringList ten;
    for (int n = 1; n <= 10; ++n)
        ten.append(sessionID(n));
    // Session 9 lies beyond the first eight, so its re-arm is dropped with it. The next call adds
    // session 3 without losing session 2, because re-arms pile up until configuration() takes
    // them.
    requests.configure(ten, {sessionID(2), sessionID(9)});
    requests.configure(ten, {sessionID(3)});
    configuration = requests.configuration();
    EXPECT_EQ(configuration.requested, ten.mid(0, 8));
    EXPECT_EQ(configuration.rearm, (QSet<QString>{sessionID(2), sessionID(3)}));
}

TEST(CodexRuntimeRequests, StopsOnceAndThenReportsOnlyStopped)
{
    CodexRuntimeRequests requests;
    EXPECT_EQ(requests.healthToReport(Health::connecting), Health::connecting);
    // An unchanged health gives nullopt, which means there is nothing new to report.
    EXPECT_EQ(requests.healthToReport(Health::connecting), std::nullopt);
    EXPECT_EQ(requests.healthToReport(Health::connected), Health::connected);
    requests.requestReconnect();
    EXPECT_TRUE(requests.takeReconnectRequest());
    EXPECT_FALSE(requests.takeReconnectRequest());

    // Only the first stop returns true, so a caller can tell whether it was the one that stopped.
    EXPECT_TRUE(requests.stop());
    EXPECT_FALSE(requests.stop());
    requests.requestReconnect();
    EXPECT_FALSE(requests.takeReconnectRequest());
    // After the stop every health asked about turns into stopped, and since that is then the last
    // one reported, the next call gives nullopt.
    EXPECT_EQ(requests.healthToReport(Health::retrying), Health::stopped);
    EXPECT_EQ(requests.healthToReport(Health::connected), std::nullopt);
}

TEST(CodexRuntimeRequests, AStopOrAReconnectRequestEndsAnHourLongWait)
{
    const std::vector<std::pair<const char*, void (*)(CodexRuntimeRequests&)>> cases = {
        {"stop", [](CodexRuntimeRequests& requests) { requests.stop(); }},
        {"reconnect", [](CodexRuntimeRequests& requests) { requests.requestReconnect(); }},
    };
    for (const auto& [name, wake] : cases) {
        CodexRuntimeRequests requests;
        EXPECT_FALSE(requests.woken()) << name;
        // The wake may come before this thread has begun to wait. It must still end the wait, so
        // the request has to be remembered and not merely signalled.
        auto waited = std::async(std::launch::async, [&requests] { requests.waitForWake(3600); });
        wake(requests);
        EXPECT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
        // Joins the thread before the requests object it refers to goes out of scope.
        waited.wait();
        // Waiting does not use the wake up: the flag still stands afterwards for the code that
        // acts on it.
        EXPECT_TRUE(requests.woken()) << name;
    }
}

TEST(CodexRuntimeObserver, WaitsLongerAfterEachFailureUpToFiveMinutes)
{
    // The wait is 3 s doubled for each further failure: the fifth gives 3 * 16 = 48 and the
    // seventh 3 * 64 = 192. The eighth would give 384 and is cut to 300.
    EXPECT_EQ(CodexRuntimeObserver::reconnectWait(1), 3);
    EXPECT_EQ(CodexRuntimeObserver::reconnectWait(5), 48);
    EXPECT_EQ(CodexRuntimeObserver::reconnectWait(7), 192);
    EXPECT_EQ(CodexRuntimeObserver::reconnectWait(8), 300);
    for (int failures = 1; failures <= 100; ++failures)
        EXPECT_LE(CodexRuntimeObserver::reconnectWait(failures), 300) << failures;
    // The largest count must not overflow the doubling into a small or negative wait.
    EXPECT_EQ(CodexRuntimeObserver::reconnectWait(INT_MAX), 300);
}

// Looks at the descriptors of the whole process, where Linux shows a socket as a link to
// "socket:[inode]".
bool hasOpenSocket()
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor may be closed between listing and reading. With an error code that gives an
        // empty path, which does not match, instead of an exception.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string().rfind("socket:", 0) == 0)
            return true;
    }
    return false;
}

TEST(CodexRuntimeObserver, WithoutASocketFileLooksAgainEveryFiveSecondsAndMakesNoSocket)
{
    TemporaryDirectory home;
    RuntimeProbe probe;
    // Atomic because the hook writes it on the observer's thread.
    std::atomic<bool> socketMade{false};
    std::unique_ptr<CodexFakeHub> hub;
    const double start = probe.uptime;
    probe.onWait = [&] {
        // Checked only until the hub exists, since the hub's own listening socket would be found
        // as well.
        if (!hub)
            socketMade = socketMade || hasOpenSocket();
        // The file appears during the second wait: the check at 10 s finds it.
        if (!hub && probe.uptime >= start + 5)
            hub = std::make_unique<CodexFakeHub>(home.path());
    };
    probe.start(home.path());
    ASSERT_TRUE(probe.waitForHealth(Health::connecting));
    probe.finish();
    EXPECT_FALSE(socketMade);
    EXPECT_EQ(probe.healths().front(), Health::unavailable);
    const auto connecting = probe.healthTimes(Health::connecting);
    // The hook runs before the clock moves. The first wait takes the clock from 0 to 5 s, the
    // second creates the hub at 5 s and ends at 10 s, and the next look connects.
    EXPECT_NEAR(connecting.front() - start, 10, 1e-6);
}

// A socket a hub would serve, but made unsafe by `spoil`.
struct UnsafeCase
{
    const char* name;
    std::function<void(const TemporaryDirectory& home, const std::string& socket)> spoil;
};

TEST(CodexRuntimeObserver, RefusesAnUnsafeSocket)
{
    // The modes 0620 and 0720 add group writing but leave the owner's access, so a connect would
    // still succeed if nobody checked. The link leads to a listening socket, so only a check that
    // does not follow links can refuse it.
    const std::vector<UnsafeCase> cases{
        {"group-writable socket", [](const auto&, const auto& socket) { ::chmod(socket.c_str(), 0620); }},
        {"group-writable directory",
         [](const auto& home, const auto&) { ::chmod(home.file("ipc").c_str(), 0720); }},
        {"link to a socket",
         [](const auto& home, const auto& socket) {
             ::rename(socket.c_str(), home.file("real.sock").c_str());
             ::symlink(home.file("real.sock").c_str(), socket.c_str());
         }},
        {"regular file",
         [](const auto&, const auto& socket) {
             ::unlink(socket.c_str());
             writeFile(socket, "");
         }},
    };
    for (const UnsafeCase& test : cases) {
        SCOPED_TRACE(test.name);
        TemporaryDirectory home;
        CodexFakeHub hub(home.path());
        // Done before the probe starts, so the observer never sees the socket in its good state.
        test.spoil(home, hub.socketPath());
        RuntimeProbe probe;
        probe.start(home.path());
        EXPECT_TRUE(probe.waitForHealth(Health::unsupported));
        EXPECT_TRUE(probe.waitForDiagnostic(u"unsupported"_s));
        // The refusal has to come before any connect, so the hub gets no client.
        EXPECT_FALSE(hub.accept(0.2));
    }
}

// A Codex home whose socket path is `length` bytes long.
std::string homeWithSocketPathOf(const TemporaryDirectory& base, std::size_t length)
{
    const std::string suffix = "/ipc/ipc.sock";
    std::string home = base.path() + "/";
    // The suffix has 13 bytes, so a length of 107 pads the home to 94. The difference is unsigned:
    // `length` must not be less than the base path, its slash and the suffix together.
    home.append(length - home.size() - suffix.size(), 'h');
    ::mkdir(home.c_str(), 0700);
    return home;
}

// On Linux a Unix socket address has 108 bytes for the path, one of which ends the string.
TEST(CodexRuntimeObserver, TakesASocketPathOfAtMost107Bytes)
{
    TemporaryDirectory base;
    const std::string fits = homeWithSocketPathOf(base, 107);
    CodexFakeHub hub(fits);
    ASSERT_EQ(hub.socketPath().size(), 107u);
    RuntimeProbe probe;
    probe.start(fits);
    const auto client = handshake(hub);
    EXPECT_TRUE(client);

    // One byte more: a socket moved there from a shorter path, as bind cannot make it.
    TemporaryDirectory shortHome;
    CodexFakeHub moved(shortHome.path());
    const std::string tooLong = homeWithSocketPathOf(base, 108);
    // A socket stays bound to its file, so moving the directory keeps the hub listening under the
    // longer path.
    ASSERT_EQ(::rename(shortHome.file("ipc").c_str(), (tooLong + "/ipc").c_str()), 0);
    RuntimeProbe refused;
    refused.start(tooLong);
    EXPECT_TRUE(refused.waitForDiagnostic(u"limit"_s));
    // A path that is too long is reported as retrying, unlike an unsafe socket, which is
    // unsupported.
    EXPECT_TRUE(refused.waitForHealth(Health::retrying));
}

TEST(CodexRuntimeObserver, RefusesAHubOfAnotherUser)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "only root can listen as another account";
    TemporaryDirectory home;
    CodexFakeHub hub(home.path(), false);
    // The kernel records who called listen(), not who bound the socket.
    runUnprivileged([&] { ASSERT_EQ(::listen(hub.listeningDescriptor(), 16), 0); });
    RuntimeProbe probe;
    probe.start(home.path());
    EXPECT_TRUE(probe.waitForHealth(Health::unsupported));
    EXPECT_TRUE(probe.waitForDiagnostic(u"unsupported"_s));
}

TEST(CodexRuntimeObserver, WaitsDoublingAfterQuickFailuresAndAfreshAfterALongConnection)
{
    TemporaryDirectory home;
    // Bound but not listening: every connect is refused.
    CodexFakeHub hub(home.path(), false);
    RuntimeProbe probe;
    std::atomic<bool> listening{false};
    probe.onWait = [&] {
        // True in the wait after the fifth refused connect. Listening starts before that wait's 48
        // s are added, so the sixth attempt succeeds.
        if (!listening && probe.healthTimes(Health::unavailable).size() == 5) {
            listening = true;
            ::listen(hub.listeningDescriptor(), 16);
        }
    };
    probe.start(home.path());
    ASSERT_TRUE(probe.waitForHealth(Health::connecting, 6));
    auto client = handshake(hub);
    ASSERT_TRUE(client);
    ASSERT_TRUE(probe.waitForHealth(Health::connected));
    // Makes the connection a long one on the fake clock, so its loss counts as a first failure and
    // the wait is 3 s again, not 96.
    probe.uptime = probe.uptime + 61;
    client->close();
    ASSERT_TRUE(probe.waitForHealth(Health::connecting, 7));
    probe.finish();

    const auto connecting = probe.healthTimes(Health::connecting);
    const auto failed = probe.healthTimes(Health::unavailable);
    std::vector<double> waits;
    // Pairs each failure with the attempt after it. Rounding to milliseconds removes
    // floating-point noise, so the vectors can be compared exactly.
    for (std::size_t i = 0; i < 5; ++i)
        waits.push_back(std::round((connecting[i + 1] - failed[i]) * 1000) / 1000);
    EXPECT_EQ(waits, (std::vector<double>{3, 6, 12, 24, 48}));
    const auto retrying = probe.healthTimes(Health::retrying);
    ASSERT_FALSE(retrying.empty());
    EXPECT_NEAR(connecting[6] - retrying.front(), 3, 1e-6);
    EXPECT_EQ(probe.diagnostics().front(), u"parse-error"_s);
}

TEST(CodexRuntimeObserver, AReconnectRequestEndsAWaitAtOnce)
{
    TemporaryDirectory home;
    CodexFakeHub hub(home.path(), false);
    RuntimeProbe probe;
    probe.onWait = [&] {
        // The probe counts a wait before it calls the hook, so this is the first one. The request
        // leaves the requests woken, and the probe then does not move the clock.
        if (probe.waits == 1)
            probe.observer().requestReconnect();
    };
    probe.start(home.path());
    ASSERT_TRUE(probe.waitForHealth(Health::connecting, 2));
    probe.finish();
    const auto connecting = probe.healthTimes(Health::connecting);
    const auto unavailable = probe.healthTimes(Health::unavailable);
    ASSERT_GE(connecting.size(), 2U);
    ASSERT_FALSE(unavailable.empty());
    // Without the request the second attempt would come 3 s after the first failure.
    EXPECT_NEAR(connecting[1] - unavailable.front(), 0, 1e-6);
}

} // namespace

} // namespace codexRuntimeObserverTest
