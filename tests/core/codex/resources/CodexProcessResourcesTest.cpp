/*
 * Runs real processes from made-up application bundles in a temporary directory and checks which
 * of them the sampler measures and what the observer delivers from such samples. FixtureHome lays
 * out the bundles and gives the probe that points the sampler at them; Launched starts a program
 * and owns its pipes and its end. A test launches first, waits in reported() until the children
 * have burnt their CPU time, and samples after that. Homes are declared before the programs that
 * run from them, so that the programs are ended first.
 */
#include "core/codex/resources/CodexProcessResources.h"

#include "core/codex/resources/CodexResourceObserver.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <QString>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace codexProcessResourcesTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

const std::string fixtureApp = test::binaryDirectory() + "/codex_fixture_app";
// CPU each fixture process burns before it reports; the kernel's sampled accounting may show
// less, so checks allow half of it.
constexpr int burnMilliseconds = 300;
// 300 ms make 300,000,000 ns, so a check for half of it accepts 150,000,000 ns or more.
constexpr std::uint64_t burnedNanoseconds = burnMilliseconds * 1'000'000ULL;

// Where the command-line program lies below Contents/Resources: codex-cli/bin/codex when packaged,
// codex itself when legacy.
enum class Layout
{
    packaged,
    legacy
};

// Copies the fixture app, as a symbolic link would make the running process show the path in the
// build directory instead of the one in the bundle.
void copyProgram(const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(fixtureApp, to, fs::copy_options::overwrite_existing);
    // Others may read and execute the copy because one test runs it as a different user.
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// A home with application bundles whose main executable and command-line program are the
// fixture app.
class FixtureHome
{
public:
    struct Bundle
    {
        std::string main;
        std::string program;
    };

    // Writes the bundle's Info.plist and both programs and returns the programs' paths. The plist
    // names the executable Codex whatever `name` is, which matches the file put in Contents/MacOS.
    // The identifier is inserted as it stands, so it must not hold characters that XML reserves.
    Bundle bundle(const std::string& name, const std::string& identifier, Layout layout)
    {
        const std::string path = applications() + "/" + name;
        fs::create_directories(path + "/Contents");
        test::writeFile(path + "/Contents/Info.plist",
                        R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)" +
                            identifier +
                            "</string><key>CFBundleExecutable</key><string>Codex</string></dict></plist>\n");
        const Bundle bundle{path + "/Contents/MacOS/Codex",
                            path + (layout == Layout::packaged ? "/Contents/Resources/codex-cli/bin/codex"
                                                               : "/Contents/Resources/codex")};
        copyProgram(bundle.main);
        copyProgram(bundle.program);
        return bundle;
    }

    std::string applications() const { return m_root.path() + "/Applications"; }
    std::string commands() const { return m_root.path() + "/bin"; }
    const std::string& root() const { return m_root.path(); }

    // Keeps the search inside the temporary directory: its root stands for the home, with one
    // directory of applications and one of commands.
    CodexProcessResources::Probe probe() const
    {
        return {QString::fromStdString(m_root.path()), QStringList{QString::fromStdString(applications())},
                QStringList{QString::fromStdString(commands())}};
    }

private:
    test::TemporaryDirectory m_root;
};

// A fixture program started by the test: its standard input is a pipe the test holds (the app
// ends its children when it closes), its standard output the pipe its children report on.
class Launched
{
public:
    // The first argument is both the path to run and argv[0]; posix_spawn does not search PATH, so
    // it must be a full path. The arguments are taken by value because argv needs pointers to
    // writable strings that live until the spawn.
    explicit Launched(std::vector<std::string> arguments, bool unprivileged = false)
    {
        int input[2];
        int output[2];
        // Close-on-exec keeps the test's pipe ends out of the programs it starts. An app that
        // inherited the write end of its own input would never see that input end. The copies that
        // dup2 makes as standard input and output do not carry the flag and stay open.
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        const auto spawn = [&] {
            posix_spawn_file_actions_t actions;
            ::posix_spawn_file_actions_init(&actions);
            ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
            ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            // The argument list must end with a null pointer.
            argv.push_back(nullptr);
            pid_t pid = 0;
            EXPECT_EQ(::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ), 0);
            ::posix_spawn_file_actions_destroy(&actions);
            return pid;
        };
        // In the unprivileged case the pid stays behind in the spawning child, so m_pid remains 0
        // and the destructor has no process of its own to wait for.
        if (unprivileged) {
            // The spawning child ends at once; the program lives on as the other user's.
            test::runUnprivileged([&] { spawn(); });
        } else {
            m_pid = spawn();
        }
        ::close(input[0]);
        ::close(output[1]);
        // With the programs' ends closed above, read() in reported() can return 0 once no program
        // holds the write end, instead of waiting for the timeout.
        m_input = input[1];
        m_output = output[0];
    }

    // Closing the input comes first, since that alone makes an app end its children and return,
    // even one whose pid is unknown here. The kills then cover programs that do not watch their
    // input, such as one started directly as "child".
    ~Launched()
    {
        ::close(m_input);
        ::close(m_output);
        for (const pid_t pid : m_reported)
            ::kill(pid, SIGKILL);
        // A pid of 0 would make kill() signal the test's own process group. Only the program
        // spawned directly is a child of the test, so it is the one to reap.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would close the same descriptors and kill the same processes a second time.
    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;

    pid_t pid() const { return m_pid; }

    // The pids of `count` processes that have burnt their CPU time.
    std::vector<pid_t> reported(std::size_t count)
    {
        // A line may arrive in pieces, so text is gathered until enough line ends are there: "12"
        // and then "34\n" make the one pid 1234.
        std::string buffered;
        while (static_cast<std::size_t>(std::count(buffered.begin(), buffered.end(), '\n')) < count) {
            pollfd ready{m_output, POLLIN, 0};
            // The limit of 60 s holds for one wait, not for the whole call. A timeout, an error or
            // the end of the output leaves the loop with fewer lines, which the count check below
            // reports.
            if (::poll(&ready, 1, 60'000) != 1)
                break;
            char chunk[256];
            const ssize_t read = ::read(m_output, chunk, sizeof chunk);
            if (read <= 0)
                break;
            buffered.append(chunk, static_cast<std::size_t>(read));
        }
        std::vector<pid_t> pids;
        std::size_t start = 0;
        // Takes complete lines only; text after the last line end is dropped.
        for (std::size_t end = buffered.find('\n'); end != std::string::npos;
             end = buffered.find('\n', start)) {
            pids.push_back(static_cast<pid_t>(std::stoi(buffered.substr(start, end - start))));
            start = end + 1;
        }
        // ASSERT_EQ cannot be used in a function that returns a value, so a wrong count is
        // recorded and the pids that did come are still kept for the destructor.
        EXPECT_EQ(pids.size(), count);
        m_reported.insert(m_reported.end(), pids.begin(), pids.end());
        return pids;
    }

private:
    pid_t m_pid = 0;
    int m_input = -1;
    int m_output = -1;
    std::vector<pid_t> m_reported;
};

// Starts the bundle's main executable in its "app" mode, which in turn starts `children` copies of
// the bundled program. Launched cannot be copied; returning it works because the object is built
// directly in the caller's variable.
Launched launchApp(const FixtureHome::Bundle& bundle, int children, bool unprivileged = false)
{
    return Launched(
        {bundle.main, "app", bundle.program, std::to_string(children), std::to_string(burnMilliseconds)},
        unprivileged);
}

// The pids of the measurements, in order.
std::vector<pid_t> pids(const std::vector<AgentProcessMeasurement>& measurements)
{
    std::vector<pid_t> result;
    // The pid is the part before the first colon: "4711:1700000000:250000" gives 4711.
    for (const AgentProcessMeasurement& measurement : measurements)
        result.push_back(measurement.identity.section(u':', 0, 0).toInt());
    std::sort(result.begin(), result.end());
    return result;
}

// Children report in the order in which they finish burning, so their pids are sorted before they
// are compared with those of a sample.
std::vector<pid_t> sorted(std::vector<pid_t> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

TEST(CodexProcessResources, MeasuresTheProgramsTheAppStartedInBothLayouts)
{
    for (const Layout layout : {Layout::packaged, Layout::legacy}) {
        SCOPED_TRACE(layout == Layout::packaged ? "packaged" : "legacy");
        FixtureHome home;
        const auto bundle = home.bundle("Codex.app", "com.openai.codex", layout);
        // The app stays the parent of both children while the test samples, because its input
        // remains open until `app` is destroyed.
        Launched app = launchApp(bundle, 2);
        const auto children = app.reported(2);
        // The same program started by someone else than the app is not its execution process.
        Launched stray({bundle.program, "child", std::to_string(burnMilliseconds)});
        // Without this wait the stray might not be running yet, and its absence from the sample
        // would prove nothing.
        stray.reported(1);

        const auto measurements = CodexProcessResources::sample(home.probe());
        // The lists must match exactly, so neither the stray nor the app's own process may be
        // among the measurements.
        EXPECT_EQ(pids(measurements), sorted(children));
        for (const AgentProcessMeasurement& measurement : measurements) {
            // pid:seconds:microseconds of the start.
            EXPECT_EQ(measurement.identity.split(u':').size(), 3) << measurement.identity.toStdString();
            EXPECT_GE(measurement.cpuNanoseconds, burnedNanoseconds / 2);
            EXPECT_GT(measurement.residentMemoryBytes, 0U);
        }
        // Identities stay the same while the processes live.
        const auto again = CodexProcessResources::sample(home.probe());
        // The loop below indexes both samples alike, so the sizes must agree first. It also
        // expects the same order from both samples.
        ASSERT_EQ(again.size(), measurements.size());
        for (std::size_t index = 0; index < again.size(); ++index)
            EXPECT_EQ(again[index].identity, measurements[index].identity);
    }
}

TEST(CodexProcessResources, MeasuresNothingOutsideTheCodexBundle)
{
    FixtureHome home;
    // Name, layout and process tree are those of a Codex bundle; the identifier alone is
    // different.
    const auto foreign = home.bundle("Codex.app", "com.example.other", Layout::packaged);
    Launched foreignApp = launchApp(foreign, 1);
    foreignApp.reported(1);
    EXPECT_TRUE(CodexProcessResources::sample(home.probe()).empty());

    // A command line outside any bundle, started by a bundle's app.
    FixtureHome commands;
    const std::string program = commands.commands() + "/codex";
    copyProgram(program);
    // Here the identifier is the right one. The bundled program is removed, so the copy in the
    // commands directory is what the app starts.
    const auto stranger = commands.bundle("Other.app", "com.openai.codex", Layout::packaged);
    fs::remove_all(commands.applications() + "/Other.app/Contents/Resources/codex-cli");
    Launched outside({stranger.main, "app", program, "1", std::to_string(burnMilliseconds)});
    outside.reported(1);
    EXPECT_TRUE(CodexProcessResources::sample(commands.probe()).empty());
    // The Linux default finds no desktop app at all.
    EXPECT_TRUE(CodexProcessResources::sample().empty());
}

TEST(CodexProcessResources, FindsTheBundleOfThePackagedProgram)
{
    const QString app = u"/Applications/Codex.app"_s;
    EXPECT_EQ(CodexProcessResources::bundle(app + u"/Contents/Resources/codex-cli/bin/codex"_s, std::nullopt),
              app);
    EXPECT_EQ(CodexProcessResources::bundle(app + u"/Contents/Resources/codex"_s, std::nullopt), app);
    EXPECT_EQ(CodexProcessResources::bundle(u"/usr/bin/codex"_s, std::nullopt), std::nullopt);
    // With two .app directories in the path, the one directly above Contents/Resources is the
    // bundle.
    EXPECT_EQ(CodexProcessResources::bundle(u"/a.app/b/c.app/Contents/Resources/codex"_s, std::nullopt),
              u"/a.app/b/c.app"_s);
}

TEST(CodexProcessResources, LeavesOutOtherUsersProcesses)
{
    // The test needs a second user to own a process, and only root can start one as somebody else.
    if (!test::runningAsRoot())
        GTEST_SKIP() << "only root can run the app as another user";
    FixtureHome home;
    const auto bundle = home.bundle("Codex.app", "com.openai.codex", Layout::packaged);
    test::handToUnprivileged(home.root());
    Launched theirs = launchApp(bundle, 1, true);
    theirs.reported(1);
    // Both apps run from the same bundle, so the user is the one difference. Root may look at
    // other users' processes too, so missing access rights alone would not leave theirs out.
    Launched ours = launchApp(bundle, 1);
    const auto mine = ours.reported(1);
    EXPECT_EQ(pids(CodexProcessResources::sample(home.probe())), mine);
}

// Collects what an observer delivers.
class Deliveries
{
public:
    // The returned function keeps a pointer to this object, so the object must outlive the
    // observer; the tests declare it first. The lock lets deliveries arrive on another thread
    // while the test waits or counts.
    CodexResourceObserver::Callback callback()
    {
        return [this](const std::optional<AgentResourceSnapshot>& snapshot) {
            const std::lock_guard lock(m_mutex);
            m_snapshots.push_back(snapshot);
            m_arrived.notify_all();
        };
    }

    // The outer optional is empty when nothing came within 30 s. The inner one is empty when a
    // delivery came but carried no snapshot. The result is a copy, so later deliveries do not
    // change it.
    std::optional<std::optional<AgentResourceSnapshot>> first()
    {
        std::unique_lock lock(m_mutex);
        // The condition is checked before waiting as well, so a delivery that came earlier is not
        // missed.
        if (!m_arrived.wait_for(lock, std::chrono::seconds(30), [this] { return !m_snapshots.empty(); }))
            return std::nullopt;
        return m_snapshots.front();
    }

    std::size_t count()
    {
        const std::lock_guard lock(m_mutex);
        return m_snapshots.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::optional<AgentResourceSnapshot>> m_snapshots;
};

TEST(CodexResourceObserver, TicksAtOnce)
{
    FixtureHome home;
    const auto bundle = home.bundle("Codex.app", "com.openai.codex", Layout::packaged);
    Launched app = launchApp(bundle, 2);
    // The children must be running before the observer exists, or its first tick might count fewer
    // than two.
    app.reported(2);
    Deliveries deliveries;
    CodexResourceObserver observer(deliveries.callback(), home.probe());
    const auto first = deliveries.first();
    observer.stop();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->processCount, 2);
    // A first sample has no earlier one to compare with, hence no CPU percentage.
    EXPECT_EQ((*first)->cpuPercent, std::nullopt);
    EXPECT_GE((*first)->residentMemoryBytes, 2U);

    // With no Codex app, every tick reports nothing.
    Deliveries idle;
    CodexResourceObserver standard(idle.callback());
    const auto none = idle.first();
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
}

TEST(CodexResourceObserver, StoppedAtOnceDeliversNothing)
{
    Deliveries deliveries;
    {
        CodexResourceObserver observer(deliveries.callback());
        observer.stop();
        // Counted right after stop() and again once the observer is destroyed, so that a late
        // delivery from its shutdown would show too. That is why `deliveries` lives outside the
        // inner block.
        const std::size_t afterStop = deliveries.count();
        EXPECT_EQ(afterStop, 0U);
    }
    EXPECT_EQ(deliveries.count(), 0U);
}

} // namespace

} // namespace codexProcessResourcesTest
