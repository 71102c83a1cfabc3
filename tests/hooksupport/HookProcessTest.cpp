#include "hooksupport/HookProcess.h"

#include "hooksupport/AgentHookLimits.h"
#include "testsupport/HookFailure.h"
#include "testsupport/Processes.h"
#include "testsupport/Sanitizers.h"
#include "testsupport/TemporaryDirectory.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::hookProcessTest {
namespace {

using test::failureOf;

// Every run starts a child, which the sanitizers slow down many times over: there the many-run
// case runs fewer times, as the sanitizers look at the code paths and the plain build at the race.
constexpr int manyRuns = test::sanitizedBuild ? 30 : 300;

// Puts `replacement` in place of descriptor `target` (with `flags`, such as O_CLOEXEC) for the
// life of the object, and gives back what was there, or nothing.
class Redirect
{
public:
    Redirect(int target, int replacement, int flags = 0)
        : m_target(target), m_saved(::fcntl(target, F_DUPFD_CLOEXEC, 10))
    {
        ::dup3(replacement, target, flags);
    }
    ~Redirect()
    {
        if (m_saved < 0) {
            ::close(m_target);
            return;
        }
        ::dup2(m_saved, m_target);
        ::close(m_saved);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    int m_target;
    int m_saved;
};

struct Pipe
{
    int read = -1;
    int write = -1;
    Pipe()
    {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() { closeRead(), closeWrite(); }
    void closeRead() { ::close(std::exchange(read, -1)); }
    void closeWrite() { ::close(std::exchange(write, -1)); }
};

bool nonBlocking(int descriptor)
{
    return (::fcntl(descriptor, F_GETFL) & O_NONBLOCK) != 0;
}

class HookProcessTest : public ::testing::Test
{
protected:
    // The relay ignores SIGPIPE so that a child closing its input is an error, not our end.
    void SetUp() override { m_previous = ::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { ::signal(SIGPIPE, m_previous); }

    static HookProcess::Result shell(const std::string& script, std::string_view input = {},
                                     double seconds = 5, std::size_t outputLimit = 1 << 20)
    {
        return HookProcess::run("/bin/sh", {"-c", script}, input, seconds, outputLimit);
    }

    test::TemporaryDirectory m_temporary;

private:
    sighandler_t m_previous = SIG_DFL;
};

TEST_F(HookProcessTest, ReadsStandardInputToItsEndWithinTheCap)
{
    struct Case
    {
        std::size_t size;
        const char* expected;
    };
    for (const Case& c : {Case{0, ""}, Case{5, ""}, Case{AgentHookLimits::inputBytes, ""},
                          Case{AgentHookLimits::inputBytes + 1, "invalidInput"}}) {
        SCOPED_TRACE(c.size);
        const std::string content(c.size, 'x');
        test::writeFile(m_temporary.file("input"), content);
        const int file = ::open(m_temporary.file("input").c_str(), O_RDONLY | O_CLOEXEC);
        const Redirect redirect(STDIN_FILENO, file);
        ::close(file);
        std::string read;
        EXPECT_EQ(failureOf([&] { read = HookProcess::readInput(5); }), c.expected);
        if (*c.expected == '\0') {
            EXPECT_EQ(read, content);
        }
        EXPECT_FALSE(nonBlocking(STDIN_FILENO)) << "the flags of standard input are restored";
    }
}

TEST_F(HookProcessTest, InputLeftOpenRunsIntoTheDeadline)
{
    Pipe agent;
    ASSERT_EQ(::write(agent.write, "{", 1), 1);
    const Redirect redirect(STDIN_FILENO, agent.read);
    EXPECT_EQ(failureOf([] { HookProcess::readInput(0.1); }), "deadline");
    EXPECT_FALSE(nonBlocking(STDIN_FILENO));
}

TEST_F(HookProcessTest, RunsAChildWithItsInputAndCollectsItsOutput)
{
    const std::string big(AgentHookLimits::inputBytes, 'y');
    struct Case
    {
        const char* script;
        std::string input;
        std::string output;
        int exitCode;
    };
    for (const Case& c : {Case{"cat", "hello", "hello", 0}, Case{"cat", big, big, 0}, Case{"cat", "", "", 0},
                          Case{"echo out; echo err >&2; exit 3", "", "out\n", 3},
                          // Closing its input early is no failure, though most of it was never written.
                          Case{"exec 0<&-; echo done", big, "done\n", 0}}) {
        SCOPED_TRACE(c.script);
        const HookProcess::Result result = shell(c.script, c.input, 5, 2 << 20);
        EXPECT_EQ(result.output, c.output);
        ASSERT_TRUE(WIFEXITED(result.status));
        EXPECT_EQ(WEXITSTATUS(result.status), c.exitCode);
    }
}

TEST_F(HookProcessTest, AChildKilledByASignalCompletesWithItsStatus)
{
    const HookProcess::Result result = shell("kill -9 $$");
    ASSERT_TRUE(WIFSIGNALED(result.status));
    EXPECT_EQ(WTERMSIG(result.status), SIGKILL);
}

TEST_F(HookProcessTest, RefusesOutputOverTheLimitAndUnstartableChildren)
{
    EXPECT_EQ(failureOf([] { shell("printf x", {}, 5, 0); }), "full");
    EXPECT_EQ(failureOf([] { shell("head -c 65537 /dev/zero", {}, 5, 65536); }), "full");
    EXPECT_EQ(shell("head -c 65536 /dev/zero", {}, 5, 65536).output.size(), 65536u);
    EXPECT_EQ(failureOf([] { HookProcess::run("/nonexistent/program", {}, {}, 5, 0); }), "processFailure");
}

TEST_F(HookProcessTest, ChildrenGetTheDefaultBrokenPipeDisposition)
{
    // SigIgn is the mask of ignored signals; SIGPIPE is bit 13.
    const std::string output = shell("grep SigIgn /proc/self/status").output;
    ASSERT_EQ(output.rfind("SigIgn:", 0), 0u) << output;
    const unsigned long long ignored = std::stoull(output.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

// The inherited descriptors arrive as 3, 4, ... in order, whether they sit elsewhere, already in
// place (close-on-exec, as all of ours are), or each where the other must go.
TEST_F(HookProcessTest, HandsTheChildItsInheritedDescriptorsInOrder)
{
    const std::string first = m_temporary.file("first");
    const std::string second = m_temporary.file("second");
    ::mkdir(first.c_str(), 0700);
    ::mkdir(second.c_str(), 0700);
    // Kept out of the way of the places the cases put them.
    const auto opened = [](const std::string& path) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 50);
        ::close(descriptor);
        return moved;
    };
    const int firstDirectory = opened(first);
    const int secondDirectory = opened(second);
    const std::string script =
        "readlink /proc/self/fd/3 /proc/self/fd/4; test -e /proc/self/fd/5 || echo end";
    const std::string expected = first + "\n" + second + "\nend\n";
    struct Case
    {
        const char* name;
        int firstAt;
        int secondAt;
    };
    for (const Case& c : {Case{"elsewhere", 40, 41}, Case{"in place", 3, 4}, Case{"swapped", 4, 3}}) {
        SCOPED_TRACE(c.name);
        const Redirect firstAt(c.firstAt, firstDirectory, O_CLOEXEC);
        const Redirect secondAt(c.secondAt, secondDirectory, O_CLOEXEC);
        const HookProcess::Result result =
            HookProcess::run("/bin/sh", {"-c", script}, {}, 5, 4096, {}, {c.firstAt, c.secondAt});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, expected);
    }
    ::close(firstDirectory);
    ::close(secondDirectory);
    EXPECT_EQ(failureOf([] {
                  HookProcess::run("/bin/sh", {"-c", "true"}, {}, 5, 0, {}, {STDERR_FILENO});
              }),
              "io");
}

TEST_F(HookProcessTest, ATimedOutChildIsKilledWithEverythingItLeftBehind)
{
    const std::string pidFile = m_temporary.file("background");
    // The background process keeps the output open after its parent exits.
    EXPECT_EQ(failureOf([&] { shell("sleep 30 & echo $! > " + pidFile, {}, 0.3); }), "deadline");
    const pid_t background = std::stoi(test::readFile(pidFile));
    EXPECT_TRUE(test::processGone(background));
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child is left unreaped";
}

TEST_F(HookProcessTest, AFailingStartCallbackKillsTheChild)
{
    const auto refuse = [] { throw AgentHookFailure(AgentHookFailure::Case::io); };
    EXPECT_EQ(failureOf([&] { HookProcess::run("/bin/sleep", {"30"}, {}, 5, 0, refuse); }), "io");
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child is left unreaped";
}

// A child stopped early gets the time `beforeStop` grants it to end by itself, and is killed
// when it grants none.
TEST_F(HookProcessTest, AChildStoppedEarlyGetsTheTimeItIsGranted)
{
    for (const double granted : {5.0, 0.0}) {
        SCOPED_TRACE(granted);
        const std::string finished = m_temporary.file("finished-" + std::to_string(granted > 0));
        // The child goes on only once it is let go through descriptor 3: after its deadline, and
        // only when it is granted time (let go without any, it could write before the kill; held,
        // it ends only by being killed).
        Pipe release;
        int asked = 0;
        const auto beforeStop = [&] {
            ++asked;
            if (granted > 0) {
                EXPECT_EQ(::write(release.write, "\n", 1), 1);
            }
            return granted;
        };
        EXPECT_EQ(failureOf([&] {
                      HookProcess::run("/bin/sh", {"-c", "read line <&3; echo done > " + finished}, {}, 0.2,
                                       0, {}, {release.read}, beforeStop);
                  }),
                  "deadline");
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(test::readFile(finished), granted > 0 ? "done\n" : "");
        int status = 0;
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child is left unreaped";
    }
    // A failed start callback asks too.
    int asked = 0;
    const auto refuse = [] { throw AgentHookFailure(AgentHookFailure::Case::io); };
    EXPECT_EQ(failureOf([&] {
                  HookProcess::run("/bin/sleep", {"30"}, {}, 5, 0, refuse, {}, [&] { return ++asked, 0.0; });
              }),
              "io");
    EXPECT_EQ(asked, 1);
}

TEST_F(HookProcessTest, ManyShortRunsNeverEndAtTheDeadline)
{
    // The output can reach its end just before the child is reapable; that must not stall the run.
    for (int run = 0; run < manyRuns; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(failureOf([] { HookProcess::run("/bin/echo", {"x"}, {}, 1, 16); }), "");
    }
}

TEST_F(HookProcessTest, WritesStandardOutputWithinTheDeadline)
{
    {
        Pipe reader;
        {
            const Redirect redirect(STDOUT_FILENO, reader.write);
            HookProcess::writeOutput("status line", 1);
        }
        reader.closeWrite();
        char buffer[64] = {};
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(reader.read, buffer, sizeof buffer))),
                  "status line");
    }
    Pipe stalled;
    std::string failure;
    {
        const Redirect redirect(STDOUT_FILENO, stalled.write);
        failure = failureOf([] { HookProcess::writeOutput(std::string(1 << 20, 'z'), 0.1); });
    }
    EXPECT_EQ(failure, "deadline");
    EXPECT_FALSE(nonBlocking(stalled.write)) << "the flags of standard output are restored";
}

} // namespace
} // namespace ferrolune::hookProcessTest
