#include "platform/ChildProcess.h"

#include "testsupport/Processes.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace ferrolune::childProcessTest {
namespace {

ChildProcess::Options shell(const char* script, QStringList environment = {})
{
    ChildProcess::Options options;
    options.program = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"), QString::fromUtf8(script)};
    options.environment = std::move(environment);
    return options;
}

std::string readAll(ChildProcess& child)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(child.output(), buffer, sizeof buffer);
        if (count <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

TEST(ChildProcessTest, childSeesOnlyWhatItIsGiven)
{
    // A descriptor this process opened without close-on-exec, and a signal it ignores.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    ::sigaction(SIGINT, &ignore, &previous);

    ChildProcess::Options options =
        shell("echo \"$FOO|$HOME\"; ls /proc/self/fd | tr '\\n' ' '; echo; readlink /proc/self/fd/2; pwd; "
              "grep SigIgn /proc/self/status; cut -d' ' -f5 /proc/self/stat",
              {QStringLiteral("FOO=bar")});
    options.workingDirectory = QStringLiteral("/tmp");
    ChildProcess child(options);
    const std::string output = readAll(child);
    ::sigaction(SIGINT, &previous, nullptr);
    ::close(leaked);

    EXPECT_NE(output.find("bar|\n"), std::string::npos) << output;
    // Only the three standard descriptors, plus the one `ls` opens for the listing.
    EXPECT_NE(output.find("\n0 1 2 3 \n"), std::string::npos) << output;
    EXPECT_NE(output.find("/dev/null\n/tmp\n"), std::string::npos) << output;
    // No standard signal ignored, SIGINT and SIGPIPE included (the C library keeps its own
    // real-time signals out of reach).
    const std::size_t ignored = output.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos) << output;
    EXPECT_EQ(std::stoull(output.substr(ignored + 8, 16), nullptr, 16) & 0x7fffffffULL, 0u) << output;
    // Its own process group: the shell's `cut` runs in the group the shell leads.
    EXPECT_NE(output.find("\n" + std::to_string(child.pid()) + "\n"), std::string::npos) << output;
    EXPECT_TRUE(child.waitForExit(5));
}

TEST(ChildProcessTest, groupSignalEndsWhatTheChildStarted)
{
    ChildProcess child(shell("sleep 100 & echo $!; wait"));
    std::string line;
    char byte = 0;
    while (::read(child.output(), &byte, 1) == 1 && byte != '\n')
        line.push_back(byte);
    const pid_t grandchild = std::stoi(line);
    EXPECT_TRUE(child.running());
    child.signalGroup(SIGTERM);
    EXPECT_TRUE(child.waitForExit(5));
    child.reap();
    EXPECT_TRUE(test::processGone(grandchild));
    EXPECT_FALSE(child.running());
}

TEST(ChildProcessTest, childrenGetTheEnvironmentThisProcessStartedWith)
{
    ::setenv("FERROLUNE_TEST_STARTED", "started", 1);
    ::unsetenv("FERROLUNE_TEST_ADDED");
    ChildProcess::setOwnVariable("FERROLUNE_TEST_STARTED", "own");
    ChildProcess::setOwnVariable("FERROLUNE_TEST_ADDED", "own");
    // A second choice keeps the value from before the first.
    ChildProcess::setOwnVariable("FERROLUNE_TEST_STARTED", "own again");
    EXPECT_EQ(qgetenv("FERROLUNE_TEST_STARTED"), "own again") << "this process sees its choice";
    EXPECT_EQ(qgetenv("FERROLUNE_TEST_ADDED"), "own");

    ChildProcess child(shell("echo \"${FERROLUNE_TEST_STARTED-unset}|${FERROLUNE_TEST_ADDED-unset}\"",
                             ChildProcess::currentEnvironment()));
    EXPECT_EQ(readAll(child), "started|unset\n");
}

TEST(ChildProcessTest, writingToEndedChildFailsWithBrokenPipe)
{
    ChildProcess child(shell("exit 0"));
    ASSERT_TRUE(child.waitForExit(5));
    EXPECT_EQ(::write(child.input(), "line\n", 5), -1);
    EXPECT_EQ(errno, EPIPE);
}

TEST(ChildProcessTest, missingProgramThrowsAndSearchFindsCommands)
{
    ChildProcess::Options missing;
    missing.program = QStringLiteral("/nonexistent/program");
    EXPECT_THROW(ChildProcess{missing}, std::system_error);

    ChildProcess::Options searched;
    searched.program = QStringLiteral("true");
    searched.searchPath = true;
    searched.environment = {QStringLiteral("PATH=/usr/bin:/bin")};
    ChildProcess child(searched);
    EXPECT_TRUE(child.waitForExit(5));
}

} // namespace
} // namespace ferrolune::childProcessTest
