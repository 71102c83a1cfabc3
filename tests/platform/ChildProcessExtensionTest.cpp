#include "platform/ChildProcess.h"
#include "platform/UptimeClock.h"
#include "tests/platform/PlatformTestApplication.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::childProcessExtensionTest {
namespace {

using namespace Qt::StringLiterals;

ChildProcess::Options shell(const QString& script)
{
    ChildProcess::Options options;
    options.program = u"/bin/sh"_s;
    options.arguments = {u"-c"_s, script};
    options.environment = {u"PATH=/usr/bin:/bin"_s};
    options.pipeInput = false;
    return options;
}

std::string readAll(int descriptor)
{
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

TEST(ChildProcessExtensionTest, errorJoinsTheOutputWhenAsked)
{
    ChildProcess::Options options = shell(u"echo out; echo err >&2"_s);
    EXPECT_EQ(readAll(ChildProcess(options).output()), "out\n") << "by default errors go nowhere";
    options.errorToOutput = true;
    ChildProcess child(options);
    EXPECT_EQ(readAll(child.output()), "out\nerr\n");
}

TEST(ChildProcessExtensionTest, reapKeepsTheExitStatus)
{
    const struct
    {
        QString script;
        int status;
    } cases[] = {{u"exit 7"_s, 7}, {u"exit 0"_s, 0}, {u"kill -TERM $$"_s, 143}, {u"kill -KILL $$"_s, 137}};
    for (const auto& entry : cases) {
        ChildProcess child(shell(entry.script));
        EXPECT_FALSE(child.exitStatus().has_value());
        ASSERT_TRUE(child.waitForExit(30));
        child.reap();
        EXPECT_EQ(child.exitStatus(), entry.status) << entry.script.toStdString();
    }
}

TEST(ChildProcessExtensionTest, nonBlockingOutputDoesNotWait)
{
    ChildProcess::Options options = shell(u"sleep 100"_s);
    options.nonBlockingOutput = true;
    ChildProcess child(options);
    char byte = 0;
    EXPECT_EQ(::read(child.output(), &byte, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
}

TEST(ChildProcessExtensionTest, reapEndsAHolderOfTheOutputInAThreadsOwnTable)
{
    ChildProcess child(shell(u"exec sleep 100"_s));
    // Another writer of the child's output, kept only by a thread with a table of its own.
    const std::string output = "/proc/" + std::to_string(child.pid()) + "/fd/1";
    const int writer = ::open(output.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const pid_t holder = test::startThreadOnlyHolder(writer);
    ::close(writer);
    ASSERT_GT(holder, 0);
    child.reap();
    EXPECT_TRUE(test::processGone(holder));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

int openDescriptors()
{
    return static_cast<int>(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size());
}

// A run reaped in the background: ended without reap(), its status kept, its background job
// killed with the group, every signal carried out and no descriptor of its left open.
TEST(ChildProcessExtensionTest, backgroundReapingKillsTheGroupAndKeepsTheStatus)
{
    const struct
    {
        QString script;
        std::optional<int> signal;
        int status;
    } cases[] = {
        {u"exit 5"_s, std::nullopt, 5},
        {u"wait"_s, SIGTERM, 143},
        {u"trap '' TERM; wait"_s, SIGKILL, 137},
    };
    // The reaping thread's own descriptor is opened once, with the first child it watches.
    ChildProcess::Options warmUp = shell(u"exit 0"_s);
    warmUp.reapInBackground = true;
    ChildProcess(warmUp).waitForExit(30);
    const int before = openDescriptors();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.script.toStdString());
        pid_t job = 0;
        {
            ChildProcess::Options options = shell(u"sleep 100 & echo $!; "_s + entry.script);
            options.reapInBackground = true;
            ChildProcess child(options);
            std::string line;
            char byte = 0;
            while (::read(child.output(), &byte, 1) == 1 && byte != '\n')
                line.push_back(byte);
            job = std::stoi(line);
            if (entry.signal)
                child.signalGroup(*entry.signal);
            ASSERT_TRUE(child.waitForExit(30));
            EXPECT_EQ(child.exitStatus(), entry.status);
            EXPECT_TRUE(test::processGone(job));
        }
        // The reaping and sweeping threads let go of their descriptors once the group is gone.
        const double deadline = UptimeClock::uptime() + 30;
        while (openDescriptors() > before && UptimeClock::uptime() < deadline)
            ::usleep(10000);
        EXPECT_EQ(openDescriptors(), before);
    }
}

bool gone(pid_t pid)
{
    QFile status(u"/proc/%1/stat"_s.arg(pid));
    return !status.open(QIODevice::ReadOnly);
}

TEST(ChildProcessExtensionTest, detachedChildOutlivesItsObjectAndIsReapedLater)
{
    test::ensurePlatformApplication();
    const QString marker = QString::fromLocal8Bit(::getenv("TMPDIR") ? ::getenv("TMPDIR") : "/tmp") +
                           u"/detached-%1"_s.arg(::getpid());
    QFile::remove(marker);
    pid_t pid = 0;
    {
        ChildProcess::Options options =
            shell(u"fds=$(ls -l /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); sid=$(ps -o sid= -p $$); "
                  u"printf '%s\\n%s\\n' \"$fds\" \"$sid\" > '%1'.tmp; "
                  u"mv '%1'.tmp '%1'; exec sleep 100"_s.arg(marker));
        options.detached = true;
        ChildProcess child(options);
        pid = child.pid();
        EXPECT_EQ(child.output(), -1);
    }
    EXPECT_EQ(::kill(pid, 0), 0) << "the destructor leaves a detached child running";
    const double deadline = UptimeClock::uptime() + 30;
    while (!QFile::exists(marker) && UptimeClock::uptime() < deadline)
        ::usleep(10000);
    QFile report(marker);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_EQ(text.count("/dev/null"), 3) << text.toStdString();
    EXPECT_EQ(text.split('\n').value(3).trimmed().toInt(), pid) << "a session of its own";
    QFile::remove(marker);

    ::kill(pid, SIGKILL);
    while (!gone(pid) && UptimeClock::uptime() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(gone(pid)) << "reaped once it ended";
}

// A descendant that left for a session of its own and keeps the output pipe is ended when its
// owner lets go of the child and the process exits at once, as on quit: the sweep's thread
// would die with the process, so exit waits for it.
TEST(ChildProcessExtensionTest, quitEndsADescendantThatKeepsTheOutput)
{
    for (const QString& mode : {u"here"_s, u"background"_s}) {
        SCOPED_TRACE(mode.toStdString());
        ChildProcess::Options options;
        options.program = QString::fromStdString(test::binaryDirectory() + "/quitting_owner");
        options.arguments = {mode};
        options.pipeInput = false;
        ChildProcess owner(options);
        const std::string line = readAll(owner.output());
        ASSERT_TRUE(owner.waitForExit(30));
        owner.reap();
        EXPECT_EQ(owner.exitStatus(), 0);
        const pid_t descendant = static_cast<pid_t>(std::stol(line));
        ASSERT_GT(descendant, 0);
        EXPECT_TRUE(test::processGone(descendant));
        ::kill(descendant, SIGKILL);
    }
}

} // namespace
} // namespace ferrolune::childProcessExtensionTest
