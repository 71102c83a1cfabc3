/*
 * Runs real bash commands through LuneCommandProcess and checks exit codes, stopping, collected
 * output and refused starts. Most tests start a run, call poll repeatedly until running() turns
 * false, and only then read the results. Other tests look at the system directly, through /proc, a
 * process descriptor or a named pipe, to see what happens to the shell, its jobs and its
 * descriptors. The runs share one fixed environment with an empty home, so the user's own settings
 * do not affect them.
 */
#include "core/tools/LuneCommandProcess.h"

#include "core/storage/LuneLocalToolError.h"
#include "platform/UptimeClock.h"
#include "testsupport/Processes.h"
#include "testsupport/TemporaryDirectory.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace luneCommandProcessTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// A home without profiles, so the login shell prints nothing of its own.
const test::TemporaryDirectory home;
// Needs `home` to be defined above it: objects at namespace scope in one source file are
// initialized in order of definition.
const QStringList environment{u"PATH=/usr/bin:/bin"_s, u"LANG=C.UTF-8"_s,
                              u"HOME="_s + QString::fromStdString(home.path())};

// The constructor starts the run, so its exceptions reach the caller from here.
std::unique_ptr<LuneCommandProcess> start(const QString& command, const QString& directory = u"/tmp"_s)
{
    return std::make_unique<LuneCommandProcess>(command, directory, environment, u"/bin/bash"_s);
}

// Polls the way the service does until the run has ended (at most a minute).
void pollUntilEnded(LuneCommandProcess& process)
{
    // After the deadline this returns with the run still going, so what callers expect afterwards
    // has to reveal that.
    const double deadline = UptimeClock::uptime() + 60;
    while (process.running() && UptimeClock::uptime() < deadline) {
        process.poll();
        if (process.running())
            ::usleep(10000);
    }
}

TEST(LuneCommandProcessTest, endsWithTheShellsStatus)
{
    auto process = start(u"exit 3"_s);
    // The shell may already have exited by now, yet the run must count as running until a poll
    // notices the end.
    EXPECT_TRUE(process->running());
    EXPECT_GT(process->pid(), 0);
    pollUntilEnded(*process);
    EXPECT_FALSE(process->running());
    EXPECT_EQ(process->exitCode(), 3);
    EXPECT_FALSE(process->wasStopped());
    EXPECT_FALSE(process->outputTruncated());
    EXPECT_EQ(process->output(), QString());
    // Once ended, nothing more happens.
    process->stop();
    process->stopImmediately();
    process->poll();
    EXPECT_FALSE(process->wasStopped());
    EXPECT_EQ(process->exitCode(), 3);
}

TEST(LuneCommandProcessTest, gentleStopKillsAfterTwoSecondsWhenTermIsIgnored)
{
    // An empty trap makes the shell ignore TERM, and its children inherit that. "ready" is printed
    // after the trap is set, so waiting for it ensures that the stop does not arrive too early.
    auto process = start(u"trap '' TERM; echo ready; while :; do sleep 0.05; done"_s);
    while (process->running() && !process->output().contains(u"ready"_s))
        process->poll();
    const double stoppedAt = UptimeClock::continuous();
    process->stop();
    // Repeating the stop must not cut the wait short; if it killed at once, the check for two
    // seconds would fail.
    process->stop();
    EXPECT_TRUE(process->wasStopped());
    pollUntilEnded(*process);
    EXPECT_GE(UptimeClock::continuous() - stoppedAt, 2.0);
    // 128 + 9, the shell convention for an end by SIGKILL.
    EXPECT_EQ(process->exitCode(), 137);
}

TEST(LuneCommandProcessTest, stopsEndTheRunWithTheirSignal)
{
    auto gentle = start(u"sleep 100"_s);
    gentle->stop();
    pollUntilEnded(*gentle);
    // 128 + 15: SIGTERM alone ended the run, without the later kill.
    EXPECT_EQ(gentle->exitCode(), 143);
    EXPECT_TRUE(gentle->wasStopped());

    // The stop may come before or after the trap takes effect; SIGKILL cannot be ignored, so the
    // result is the same.
    auto immediate = start(u"trap '' TERM; sleep 100"_s);
    immediate->stopImmediately();
    pollUntilEnded(*immediate);
    EXPECT_EQ(immediate->exitCode(), 137);
}

TEST(LuneCommandProcessTest, backgroundJobsDieWithTheGroup)
{
    // The shell prints the job's pid and exits at once with 0, leaving `sleep` behind in the
    // background.
    auto process = start(u"sleep 100 & echo $!"_s);
    pollUntilEnded(*process);
    EXPECT_EQ(process->exitCode(), 0);
    const pid_t job = process->output().trimmed().toInt();
    // toInt gives 0 for text that is not a number, and kill with pid 0 would address this test's
    // own process group.
    ASSERT_GT(job, 0) << process->output().toStdString();
    // The killed job is reaped by init; wait for that, not for a time.
    const double deadline = UptimeClock::uptime() + 30;
    // Signal 0 only asks whether the pid exists, and a dead process not yet reaped still answers.
    // The state letter after the name in /proc therefore decides too: Z means dead but not reaped.
    while (::kill(job, 0) == 0 && UptimeClock::uptime() < deadline) {
        QFile status(u"/proc/%1/stat"_s.arg(job));
        if (status.open(QIODevice::ReadOnly) && status.readAll().contains(") Z "))
            break;
        ::usleep(10000);
    }
    QFile status(u"/proc/%1/stat"_s.arg(job));
    EXPECT_TRUE(!status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z "));
}

TEST(LuneCommandProcessTest, shellDiesWithAKilledApplication)
{
    int report[2];
    // Close-on-exec keeps the shell from holding the write end, so the read below sees end of file
    // if the application dies before reporting.
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    // The application: starts a run, says its shell's pid, and is killed while it runs.
    const pid_t application = test::forkQuietly();
    if (application == 0) {
        try {
            // The second command keeps bash alive as the parent of `sleep`; for a lone command
            // bash may replace itself with it, and there would be no separate shell to watch.
            const LuneCommandProcess run(u"sleep 100; exit 0"_s, u"/tmp"_s, environment, u"/bin/bash"_s);
            const pid_t shell = run.pid();
            [[maybe_unused]] const auto written = ::write(report[1], &shell, sizeof shell);
            for (;;)
                ::pause();
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(report[1]);
    pid_t shell = 0;
    const auto count = ::read(report[0], &shell, sizeof shell);
    ::close(report[0]);
    // Opened while the application is still alive, so the descriptor stays tied to this shell even
    // if its pid is used again later.
    const int shellEnded = count == sizeof shell ? static_cast<int>(::syscall(SYS_pidfd_open, shell, 0)) : -1;
    ::kill(application, SIGKILL);
    ::waitpid(application, nullptr, 0);
    // Checked only after the application has been killed and reaped, so that a failure here does
    // not leave it running.
    ASSERT_GE(shellEnded, 0);
    // A process descriptor becomes readable when its process ends, which also works for one that
    // is not a child of this test; waitpid would not.
    pollfd ended{shellEnded, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 30'000), 1) << "the shell outlived the application";
    ::close(shellEnded);
    // Its `sleep`, which did not go with it.
    ::kill(-shell, SIGKILL);
}

TEST(LuneCommandProcessTest, endIsReportedWhileAWriterStillHoldsTheOutput)
{
    const test::TemporaryDirectory root;
    const std::string go = root.file("go");
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    // `cat` blocks on opening the named pipe, which keeps the shell alive until its output has
    // been opened below.
    auto process = start(u"cat go > /dev/null; echo done; exit 4"_s, QString::fromStdString(root.path()));
    // A writer of the output that nothing here kills, since it is this process: a poll that
    // waited for the output to be let go would never return.
    const std::string output = "/proc/" + std::to_string(process->pid()) + "/fd/1";
    const int held = ::open(output.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // This open waits until `cat` has the pipe open for reading. Closing it again gives `cat` end
    // of file and lets the shell go on to print and exit.
    const int release = ::open(go.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(release, 0);
    ::close(release);
    pollUntilEnded(*process);
    EXPECT_FALSE(process->running());
    EXPECT_EQ(process->exitCode(), 4);
    EXPECT_EQ(process->output(), u"done\n"_s);
    ::close(held);
}

TEST(LuneCommandProcessTest, outputHoldsBothStreamsAndSeesEndOfInput)
{
    // `cat` without arguments reads standard input, so "done" appears only if that input ends by
    // itself.
    auto process = start(u"echo out; echo err >&2; cat; echo done"_s);
    pollUntilEnded(*process);
    EXPECT_EQ(process->output(), u"out\nerr\ndone\n"_s);
}

TEST(LuneCommandProcessTest, keepsTheFirst64KiBAndMarksACutCharacter)
{
    // The octal bytes are the two-byte UTF-8 form of é. With 65535 letters ahead of it, the limit
    // of 65536 bytes falls between the two, and the 4463 zero bytes bring the total to 70000, well
    // past it.
    auto process =
        start(u"head -c 65535 /dev/zero | tr '\\0' a; printf '\\303\\251'; head -c 4463 /dev/zero"_s);
    pollUntilEnded(*process);
    EXPECT_TRUE(process->outputTruncated());
    const QString output = process->output();
    // 65535 letters plus one replacement character for the half that was kept.
    ASSERT_EQ(output.size(), 65536);
    EXPECT_EQ(output.back(), QChar(QChar::ReplacementCharacter));
    EXPECT_EQ(output.count(u'a'), 65535);
}

TEST(LuneCommandProcessTest, childSeesOnlyTheStandardDescriptors)
{
    // Opened without close-on-exec on purpose: the child would inherit it unless the run closes
    // it, and the listing would then show one more number.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    auto process = start(u"ls /proc/self/fd | tr '\\n' ' '"_s);
    pollUntilEnded(*process);
    ::close(leaked);
    // The three standard descriptors, plus the one `ls` opens for the listing.
    EXPECT_EQ(process->output(), u"0 1 2 3 "_s);
}

TEST(LuneCommandProcessTest, refusesBeforeStarting)
{
    const test::TemporaryDirectory root;
    test::writeFile(root.file("file"), "x");
    const QString nul(QChar(u'\0'));
    // The first row is wrong in both command and directory and expects badDirectory, which fixes
    // the order of the checks. The other directories are a regular file and a relative path; the
    // other commands contain a null character or are 65537 characters long.
    const struct
    {
        QString command;
        QString directory;
        LuneLocalToolError::Case expected;
    } cases[] = {
        {u"echo"_s + nul, u"/no/such/place"_s, LuneLocalToolError::Case::badDirectory},
        {u"echo"_s, QString::fromStdString(root.file("file")), LuneLocalToolError::Case::badDirectory},
        {u"echo"_s, u"tmp"_s, LuneLocalToolError::Case::badDirectory},
        {u"echo"_s + nul, u"/tmp"_s, LuneLocalToolError::Case::invalid},
        {QString(65537, u'a'), u"/tmp"_s, LuneLocalToolError::Case::invalid},
    };
    for (const auto& entry : cases) {
        try {
            start(entry.command, entry.directory);
            ADD_FAILURE() << "started " << entry.directory.toStdString();
        } catch (const LuneLocalToolError& error) {
            EXPECT_EQ(error.reason(), entry.expected) << entry.directory.toStdString();
        }
    }
    // A shell that cannot be run has to surface as an exception from the constructor, not as an
    // exit code later.
    EXPECT_THROW(LuneCommandProcess(u"true"_s, u"/tmp"_s, environment, u"/no/such/shell"_s),
                 LuneLocalToolError);
}

} // namespace

} // namespace luneCommandProcessTest
