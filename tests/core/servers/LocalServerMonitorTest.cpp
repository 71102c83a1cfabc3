/*
 * Tests the discovery and stopping of local servers on three levels: the parser and the stop rule
 * as plain functions, the scan against a scripted lsof, and scan and stop together against real
 * listener processes. An endpoint found by a scan carries the identity of its process, and a stop
 * is expected to refuse it once that identity no longer holds. The process tests therefore scan
 * first, change something about the listener, and then try to stop the endpoint they got earlier.
 * Where an exit has to be observed, the descriptor for it is opened while the process is still
 * known to run.
 */
#include "core/servers/LocalServerMonitor.h"

#include "../codex/ObserverProbe.h"
#include "../codex/TaskWait.h"
#include "core/servers/LocalServerError.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"
#include "testsupport/network/LoopbackListener.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace localServerMonitorTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Case = LocalServerError::Case;

namespace {

const QString listenerProgram = QString::fromStdString(test::binaryDirectory() + "/local_listener");

// A user runtime started from bash, stoppable unless a case says otherwise.
LocalServerMonitor::ProcessIdentity runtime(pid_t pid)
{
    // The fourth field is the identity string: pid 100 gives "100:10:5". It differs from pid to
    // pid, and the endpoint's id starts with it.
    return {pid,        ::getuid(), u"/usr/bin/node"_s, QString::number(pid) + u":10:5"_s, u"/usr/bin/bash"_s,
            ::getuid(), false};
}

struct ParseCase
{
    const char* name;
    // lsof's field output: the first letter of a line tells what the rest is, `p` for a process
    // id, `t` for the address family and `n` for an address with its port.
    const char* output;
    // "address port pid" of every endpoint, in order.
    QStringList expected;
};

TEST(LocalServerMonitorTest, ReadsTheFieldOutput)
{
    const ParseCase cases[] = {
        {"nothing listens", "", {}},
        {"IPv6 wildcard", "p100\ncnode\nu501\ntIPv6\nn*:5173\n", {u"[::] 5173 100"_s}},
        {"IPv4 wildcard", "p100\ntIPv4\nn*:5173\n", {u"0.0.0.0 5173 100"_s}},
        {"a process line resets the family", "p100\ntIPv6\np101\nn*:5173\n", {u"0.0.0.0 5173 101"_s}},
        {"loopback addresses",
         "p100\nn127.0.0.1:3000\nn[::1]:3001\nnlocalhost:3002\nn::1:3003\n",
         {u"127.0.0.1 3000 100"_s, u"[::1] 3001 100"_s, u"localhost 3002 100"_s, u"::1 3003 100"_s}},
        {"port bounds",
         "p100\nn127.0.0.1:2999\nn127.0.0.1:3000\nn127.0.0.1:9999\nn127.0.0.1:10000\nn127.0.0.1:55895\n",
         {u"127.0.0.1 3000 100"_s, u"127.0.0.1 9999 100"_s, u"127.0.0.1 55895 100"_s}},
        {"LAN address and bad ports",
         "p100\nn192.168.1.4:3000\nn127.0.0.1:\nn127.0.0.1:30a0\nn127.0.0.1\n",
         {}},
        {"no process yet", "n127.0.0.1:3000\npx\nn127.0.0.1:3001\n", {}},
        {"pid 1 and unknown processes", "p1\nn127.0.0.1:3000\np999\nn127.0.0.1:3001\n", {}},
        {"one socket twice, two families once each",
         "p100\nn127.0.0.1:4000\nn127.0.0.1:4000\ntIPv6\nn*:4000\ntIPv4\nn*:4000\n",
         {u"127.0.0.1 4000 100"_s, u"[::] 4000 100"_s, u"0.0.0.0 4000 100"_s}},
        {"sorted by port, then pid, stably",
         "p200\nn127.0.0.1:5000\np100\nn[::1]:5000\nn127.0.0.1:4000\nn127.0.0.1:5000\n",
         {u"127.0.0.1 4000 100"_s, u"[::1] 5000 100"_s, u"127.0.0.1 5000 100"_s, u"127.0.0.1 5000 200"_s}},
    };
    const auto lookup = [](pid_t pid) -> std::optional<LocalServerMonitor::ProcessIdentity> {
        // Without an identity for its process an endpoint is left out, which is what the row with
        // pid 1 and pid 999 expects.
        if (pid < 2 || pid == 999)
            return std::nullopt;
        return runtime(pid);
    };
    for (const ParseCase& testCase : cases) {
        QStringList found;
        for (const LocalServerEndpoint& endpoint :
             LocalServerMonitor::parse(QString::fromUtf8(testCase.output), lookup, 0)) {
            // Flattened to text so that one comparison covers content, order and count, and a
            // failure prints readable lists.
            found.append(endpoint.address + u' ' + QString::number(endpoint.port) + u' ' +
                         QString::number(endpoint.pid));
            // `runtime` describes node started from bash by this user, so each endpoint here has
            // to come out stoppable.
            EXPECT_TRUE(endpoint.canStop) << testCase.name;
            EXPECT_EQ(endpoint.processName, u"node"_s);
        }
        EXPECT_EQ(found, testCase.expected) << testCase.name;
    }
}

TEST(LocalServerMonitorTest, NamesTheRestrictionOfAProcessItMayNotStop)
{
    const auto lookup = [](pid_t pid) -> std::optional<LocalServerMonitor::ProcessIdentity> {
        auto identity = runtime(pid);
        // The one difference from a stoppable process: the parent is an editor, not a shell.
        identity.parentPath = u"/usr/bin/code"_s;
        return identity;
    };
    const auto endpoints = LocalServerMonitor::parse(u"p100\nn127.0.0.1:3000\n", lookup, 0);
    ASSERT_EQ(endpoints.size(), 1);
    EXPECT_FALSE(endpoints.front().canStop);
    EXPECT_EQ(endpoints.front().stopRestriction,
              u"仅允许停止当前用户从开发终端启动且身份可确认的运行时进程。"_s);
    // The id joins the identity string "100:10:5" with address and port, so a process with another
    // identity gets another id even on the same address.
    EXPECT_EQ(endpoints.front().id(), u"100:10:5:127.0.0.1:3000"_s);
}

TEST(LocalServerMonitorTest, OpensEachFamilyOnItsLoopbackAddress)
{
    // A wildcard is an address to listen on, not one to open, so it turns into the loopback
    // address of its family. Bare and bracketed IPv6 forms give the same URL, since a URL needs
    // the brackets.
    const std::pair<QString, QString> cases[] = {
        {u"127.0.0.1"_s, u"http://127.0.0.1:5173"_s},
        {u"0.0.0.0"_s, u"http://127.0.0.1:5173"_s},
        {u"localhost"_s, u"http://127.0.0.1:5173"_s},
        {u"[::1]"_s, u"http://[::1]:5173"_s},
        {u"::1"_s, u"http://[::1]:5173"_s},
        {u"[::]"_s, u"http://[::1]:5173"_s},
        {u"::"_s, u"http://[::1]:5173"_s},
    };
    for (const auto& [address, url] : cases) {
        LocalServerEndpoint endpoint;
        endpoint.address = address;
        endpoint.port = 5173;
        EXPECT_EQ(endpoint.localURL().toString(), url) << address.toStdString();
    }
}

TEST(LocalServerMonitorTest, StopsOnlyUserRuntimesStartedFromAShell)
{
    const uid_t me = ::getuid();
    const QString home = QDir::homePath();
    // Hides the error alias of the same name within this test.
    struct Case
    {
        const char* name;
        uid_t uid;
        // Empty when the parent could not be determined, which must forbid the stop.
        std::optional<uid_t> parentUID;
        QString path;
        std::optional<QString> parentPath;
        pid_t pid;
        bool allowed;
    };
    // The runtime is recognised by its file name: python3.11 and ruby3.1 pass with their version,
    // while python2, python3-config and "python3." do not. Linux appends " (deleted)" to the path
    // of a running executable that was removed, and such a path must not match either. The rows
    // further down keep an accepted name and vary the user, the parent, the install location or
    // the pid.
    const Case cases[] = {
        {"node from bash", me, me, u"/usr/bin/node"_s, u"/usr/bin/bash"_s, 4242, true},
        {"python3.11 from dash", me, me, u"/usr/bin/python3.11"_s, u"/usr/bin/dash"_s, 4242, true},
        {"ruby3.1 from npm", me, me, u"/usr/bin/ruby3.1"_s, u"/usr/bin/npm"_s, 4242, true},
        {"python", me, me, u"/usr/bin/python"_s, u"/bin/zsh"_s, 4242, true},
        {"python3", me, me, u"/usr/bin/python3"_s, u"/bin/zsh"_s, 4242, true},
        {"python2", me, me, u"/usr/bin/python2"_s, u"/bin/zsh"_s, 4242, false},
        {"a deleted python3", me, me, u"/usr/bin/python3 (deleted)"_s, u"/bin/zsh"_s, 4242, false},
        {"a deleted node", me, me, u"/usr/bin/node (deleted)"_s, u"/bin/zsh"_s, 4242, false},
        {"a name that starts with python3", me, me, u"/usr/bin/python3-config"_s, u"/bin/zsh"_s, 4242, false},
        {"python3. without a version", me, me, u"/usr/bin/python3."_s, u"/bin/zsh"_s, 4242, false},
        {"an unknown runtime", me, me, u"/usr/bin/java"_s, u"/bin/zsh"_s, 4242, false},
        {"started by an editor", me, me, u"/usr/bin/node"_s, u"/usr/bin/code"_s, 4242, false},
        {"no parent", me, std::nullopt, u"/usr/bin/node"_s, std::nullopt, 4242, false},
        {"another user", me + 1, me + 1, u"/usr/bin/node"_s, u"/bin/bash"_s, 4242, false},
        {"a parent of another user", me, me + 1, u"/usr/bin/node"_s, u"/bin/bash"_s, 4242, false},
        {"snap", me, me, u"/snap/node/1/bin/node"_s, u"/bin/bash"_s, 4242, false},
        {"flatpak", me, me, u"/var/lib/flatpak/app/x/node"_s, u"/bin/bash"_s, 4242, false},
        {"user flatpak", me, me, home + u"/.local/share/flatpak/app/node"_s, u"/bin/bash"_s, 4242, false},
        {"AppImage", me, me, u"/tmp/.mount_Tool/usr/bin/node"_s, u"/bin/bash"_s, 4242, false},
        {"pid 1", me, me, u"/usr/bin/node"_s, u"/bin/bash"_s, 1, false},
        {"this process", me, me, u"/usr/bin/node"_s, u"/bin/bash"_s, ::getpid(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalServerMonitor::mayStop(c.uid, c.parentUID, c.path, c.parentPath, c.pid, false),
                  c.allowed)
            << c.name;
        // Nothing that runs apart from us is stoppable.
        EXPECT_FALSE(LocalServerMonitor::mayStop(c.uid, c.parentUID, c.path, c.parentPath, c.pid, true))
            << c.name;
    }
}

TEST(LocalServerMonitorTest, LooksUpEachProcessOnce)
{
    // A misbehaving lsof naming one process over and over.
    QString output;
    // The 20000 blocks are identical, so they must collapse into one endpoint.
    for (int i = 0; i < 20000; ++i)
        output += u"p4242\nf3\ntIPv4\nn127.0.0.1:3000\n"_s;
    // Counts the calls: the parser has to remember the identity it got for a pid, or the work
    // would grow with the length of the output.
    int lookups = 0;
    const auto lookup = [&lookups](pid_t pid) -> std::optional<LocalServerMonitor::ProcessIdentity> {
        ++lookups;
        return runtime(pid);
    };
    EXPECT_EQ(LocalServerMonitor::parse(output, lookup, 0).size(), 1);
    EXPECT_EQ(lookups, 1);
}

// Gives each test a temporary directory of its own, which holds the fake lsof, the pid file it
// writes and the files of real listeners. googletest builds a new fixture object per test, so no
// pid file carries over from an earlier one.
class LocalServerScanTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // A stand-in for lsof running `body`; it notes its process id first.
    QString fakeLsof(const std::string& body)
    {
        const std::string path = directory.file("lsof");
        // `$$` is the pid of the bash that runs the script, so the file names the very process the
        // scan started. As it is written before `body`, its existence also tells whether the
        // script was started at all.
        writeFile(path, "#!/bin/bash\necho $$ > '" + directory.file("pid") + "'\n" + body + "\n");
        ::chmod(path.c_str(), 0700);
        return QString::fromStdString(path);
    }

    bool fakeStillRuns() const
    {
        // Needs a script that got as far as writing its pid; without the file's number `stoi`
        // throws.
        const pid_t pid = static_cast<pid_t>(std::stoi(readFile(directory.file("pid"))));
        // Signal 0 delivers nothing and just checks that the pid exists. A child that has exited
        // but was not reaped still counts as existing, so false means it was reaped as well.
        return ::kill(pid, 0) == 0;
    }

    TemporaryDirectory directory;
};

TEST_F(LocalServerScanTest, ListsNothingWhenNothingListens)
{
    // lsof exits with 1 when it finds nothing, so this status with empty output is an empty list
    // and not an error.
    EXPECT_TRUE(waitForTask(LocalServerMonitor::scan({}, fakeLsof("exit 1"))).isEmpty());
}

TEST_F(LocalServerScanTest, RefusesOutputItCannotTrustAndEndsTheChild)
{
    // 1048577 bytes is one more than 1 MiB. An ignored signal stays ignored in child processes, so
    // in the second row neither bash nor its `sleep` reacts to TERM. The byte 0xff cannot occur in
    // UTF-8.
    const std::pair<const char*, std::string> cases[] = {
        {"1 MiB + 1", "head -c 1048577 /dev/zero | tr '\\0' 'x'"},
        {"ignores TERM past the deadline", "trap '' TERM\nsleep 10"},
        {"not UTF-8", "printf 'p100\\nn\\xff:3000\\n'"},
    };
    for (const auto& [name, body] : cases) {
        const QString lsof = fakeLsof(body);
        QElapsedTimer timer;
        timer.start();
        try {
            waitForTask(LocalServerMonitor::scan({}, lsof));
            // Recorded without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << name << ": no error";
        } catch (const LocalServerError& error) {
            EXPECT_EQ(error.reason(), Case::scanUnavailable) << name;
        }
        // The sleeping script would take 10 seconds, so staying under 6000 ms shows that the scan
        // gave up by itself and did not wait for the child.
        EXPECT_LT(timer.elapsed(), 5400 + 600) << name;
        EXPECT_FALSE(fakeStillRuns()) << name;
    }
}

// 1048575 bytes and the newline from `echo` make 1048576, exactly 1 MiB. One byte more is the
// first row of the refusals above.
TEST_F(LocalServerScanTest, AcceptsExactlyTheOutputLimit)
{
    // Comment lines that lsof never prints are skipped, but they count towards the limit.
    const QString lsof = fakeLsof("head -c 1048575 /dev/zero | tr '\\0' 'x'; echo");
    EXPECT_TRUE(waitForTask(LocalServerMonitor::scan({}, lsof)).isEmpty());
}

using ferrolune::loopback::LoopbackListener;

// The exit of a process that is not our child, seen through a descriptor that refers to that
// process only (its pid may be reused once it is gone).
class ProcessExit final
{
public:
    // Has to run while the process is known to exist, since the pid is looked up here. A failure
    // leaves -1, which `wait` reports as false.
    explicit ProcessExit(pid_t pid) : m_descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~ProcessExit()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    // A copy would close the same descriptor a second time.
    ProcessExit(const ProcessExit&) = delete;
    ProcessExit& operator=(const ProcessExit&) = delete;

    // True once the process has exited (and with it closed its sockets), waiting up to a minute.
    bool wait() const
    {
        pollfd exited{m_descriptor, POLLIN, 0};
        // A process descriptor becomes readable when its process exits. `poll` returns 0 on a
        // timeout and -1 on an error, so both give false.
        return m_descriptor >= 0 && ::poll(&exited, 1, 60000) == 1;
    }

private:
    int m_descriptor;
};

// Turns a task without a result into one that yields true, so it can be handed to `waitForTask`.
// An exception of the inner task passes through the `co_await` to the caller. The task is taken by
// value and so lives in the coroutine's own frame while it is awaited.
QCoro::Task<bool> ended(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// Returns the first match in list order, or nothing if the pid is not listed; callers assert the
// result before using it.
std::optional<LocalServerEndpoint> find(const QList<LocalServerEndpoint>& endpoints, pid_t pid)
{
    for (const LocalServerEndpoint& endpoint : endpoints) {
        if (endpoint.pid == pid)
            return endpoint;
    }
    return std::nullopt;
}

// Runs a stop that is expected to be refused and returns the reason.
Case stopError(const LocalServerEndpoint& endpoint)
{
    try {
        waitForTask(ended(LocalServerMonitor::stop(endpoint)));
    } catch (const LocalServerError& error) {
        return error.reason();
    }
    ADD_FAILURE() << "the stop succeeded";
    // A value no caller expects, so their comparison fails too when the stop went through.
    return Case::stopFailed;
}

TEST_F(LocalServerScanTest, RefusesAnUnstoppableEndpointWithoutScanning)
{
    LocalServerEndpoint endpoint;
    // The pid belongs to a live process of this user, so the refusal has to come from the
    // endpoint's own `canStop`, which was left at its default.
    endpoint.pid = ::getpid();
    try {
        waitForTask(ended(LocalServerMonitor::stop(endpoint, {}, fakeLsof("exit 0"))));
        ADD_FAILURE() << "the stop succeeded";
    } catch (const LocalServerError& error) {
        EXPECT_EQ(error.reason(), Case::stopDenied);
    }
    // The fake writes this file as its first step, so its absence shows that no scan was started.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(directory.file("pid"))));
}

TEST_F(LocalServerScanTest, StopsARealListenerStartedFromAShell)
{
    ::chmod(directory.path().c_str(), 0755);
    LoopbackListener listener(listenerProgram, directory.path(), u"auto"_s);
    // The listener picks its own port here, so the port is read back and has to be known before
    // the scan.
    ASSERT_GT(listener.port(), 0);
    const auto endpoint = find(waitForTask(LocalServerMonitor::scan()), listener.pid());
    ASSERT_TRUE(endpoint);
    // The helper runs under the name node, which is one of the runtimes the stop rule accepts.
    EXPECT_EQ(endpoint->processName, u"node"_s);
    EXPECT_EQ(endpoint->address, u"127.0.0.1"_s);
    EXPECT_EQ(endpoint->port, listener.port());
    ASSERT_TRUE(endpoint->canStop) << endpoint->stopRestriction.value_or(QString()).toStdString();

    // Opened before the stop, because afterwards the pid may already be gone or belong to another
    // process.
    const ProcessExit listenerExit(listener.pid());
    waitForTask(ended(LocalServerMonitor::stop(*endpoint)));
    EXPECT_TRUE(listenerExit.wait());
}

TEST_F(LocalServerScanTest, NeverStopsAListenerWhoseExecutableWasDeleted)
{
    ::chmod(directory.path().c_str(), 0755);
    LoopbackListener listener(listenerProgram, directory.path(), u"auto"_s, {}, "python3");
    ASSERT_GT(listener.port(), 0);
    // The process goes on running without its file, and its path then no longer names an accepted
    // runtime.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(directory.file("python3"))));
    const auto endpoint = find(waitForTask(LocalServerMonitor::scan()), listener.pid());
    ASSERT_TRUE(endpoint);
    EXPECT_FALSE(endpoint->canStop) << endpoint->executablePath.toStdString();
    // The refusal must hold in the stop itself and not just in the flag shown with the endpoint.
    EXPECT_EQ(stopError(*endpoint), Case::stopDenied);
    EXPECT_TRUE(listener.alive());
}

TEST_F(LocalServerScanTest, NeverStopsAListenerInAnotherMountNamespace)
{
    // Tries the namespace with a harmless command first, so an account without the right skips the
    // test and does not fail it.
    if (QProcess::execute(u"unshare"_s, {u"--mount"_s, u"true"_s}) != 0)
        GTEST_SKIP() << "this account cannot create a mount namespace";
    ::chmod(directory.path().c_str(), 0755);
    // Starts the listener in a mount namespace of its own, where a path may mean another file than
    // it does here.
    LoopbackListener listener(listenerProgram, directory.path(), u"auto"_s, u"unshare --mount "_s);
    ASSERT_GT(listener.port(), 0);
    const auto endpoint = find(waitForTask(LocalServerMonitor::scan()), listener.pid());
    ASSERT_TRUE(endpoint);
    EXPECT_FALSE(endpoint->canStop);
    EXPECT_TRUE(LocalServerMonitor::confined(listener.pid()));
    // The counterpart: this process shares its own namespace. If it counted as confined, the line
    // above would prove nothing.
    EXPECT_FALSE(LocalServerMonitor::confined(::getpid()));
    EXPECT_TRUE(listener.alive());
}

TEST_F(LocalServerScanTest, RefusesAServerRestartedOnTheSamePort)
{
    ::chmod(directory.path().c_str(), 0755);
    // Another program may take the port in the moment it is free; then the restart is tried again
    // on a port of its own.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Held by pointer so that the first listener can be ended in the middle of the test.
        auto first = std::make_unique<LoopbackListener>(listenerProgram, directory.path(), u"auto"_s);
        ASSERT_GT(first->port(), 0);
        const auto endpoint = find(waitForTask(LocalServerMonitor::scan()), first->pid());
        ASSERT_TRUE(endpoint && endpoint->canStop);
        const int port = first->port();
        const ProcessExit firstExit(first->pid());
        first.reset();
        // Once the process has exited its socket is closed, and the port can be bound again.
        ASSERT_TRUE(firstExit.wait());
        // Asks for the exact port the first listener had, so that address and port match the old
        // endpoint and only the process differs.
        LoopbackListener second(listenerProgram, directory.path(), QString::number(port));
        if (second.port() != port)
            continue;

        // The endpoint still describes the first process. A stop that went by the port alone would
        // hit the second one, which must stay alive.
        EXPECT_EQ(stopError(*endpoint), Case::staleIdentity);
        EXPECT_TRUE(second.alive());
        return;
    }
    FAIL() << "no port stayed free between two listeners";
}

TEST_F(LocalServerScanTest, NeverStopsAnotherUsersListener)
{
    // Changing to another user id needs root, so other accounts skip the test.
    if (!runningAsRoot())
        GTEST_SKIP() << "only root can start a listener as another account";
    ::chmod(directory.path().c_str(), 0755);
    LoopbackListener listener(listenerProgram, directory.path(), u"auto"_s,
                              u"setpriv --reuid=65534 --regid=65534 --clear-groups "_s);
    ASSERT_GT(listener.port(), 0);
    const auto endpoint = find(waitForTask(LocalServerMonitor::scan()), listener.pid());
    ASSERT_TRUE(endpoint);
    EXPECT_FALSE(endpoint->canStop);

    // With the flag set by hand the endpoint passes the first check, and the stop has to find out
    // from the process itself that it may not go on. Hence a stale identity here, and a plain
    // denial for the unchanged endpoint.
    LocalServerEndpoint forged = *endpoint;
    forged.canStop = true;
    EXPECT_EQ(stopError(forged), Case::staleIdentity);
    EXPECT_EQ(stopError(*endpoint), Case::stopDenied);
    EXPECT_TRUE(listener.alive());
}

} // namespace

} // namespace localServerMonitorTest
