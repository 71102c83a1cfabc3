/*
 * Runs the relay binary as a child process and gives tests a view of what it left in the fixture's
 * root. runRelay feeds standard input, collects both output streams and returns them with the wait
 * status. RelayTest starts with a connected claude provider, builds command lines, and reads
 * records and drop counters back from files, so tests can judge a run by its effects on disk. Its
 * relay method repeats a run that hit the deadline, after restoring the earlier state.
 */
#include "RelayFixture.h"

#include "hooksupport/AgentHookEventQueue.h"
#include "hooksupport/Instant.h"
#include "hooksupport/PosixIO.h"
#include "testsupport/BuildPaths.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ferrolune::test {

namespace {

const std::string relayBinary = binaryDirectory() + "/ferrolune-hook";

} // namespace

RelayRun runRelay(const std::vector<std::string>& arguments, const std::string& input, bool holdInputOpen)
{
    // Close-on-exec keeps the child from inheriting these descriptors under their own numbers; the
    // dup2 actions hand it just its ends as 0, 1 and 2. If it also held in[1], it would never see
    // end of file on its input.
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // argv points into these strings, so the list must be complete before the pointers are taken.
    std::vector<std::string> strings{relayBinary};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& each : strings)
        argv.push_back(each.data());
    argv.push_back(nullptr);
    // The test ignores SIGPIPE (a relay may exit before reading its input); the relay starts with
    // the default disposition, as it does when an agent runs it.
    static const bool pipeSignalIgnored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipeSignalIgnored;
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so without this set the relay would inherit the
    // test's SIG_IGN.
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, relayBinary.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + relayBinary);

    // Inputs of the tests fit in the pipe, and a tool that stops reading early is no error here.
    (void)!::write(in[1], input.data(), input.size());
    // Closing gives the relay end of file. The -1 marks the end as closed, so the close before the
    // return happens only for input held open.
    if (!holdInputOpen)
        ::close(std::exchange(in[1], -1));

    RelayRun run;
    pollfd entries[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.output, &run.error};
    // Both streams are read in one loop, so a full pipe on one cannot block the relay while the
    // other is awaited. End of file comes when every copy of a write end is closed, which is why
    // the parent closed its own above; a descendant that keeps one open also keeps this loop
    // waiting.
    while (entries[0].fd >= 0 || entries[1].fd >= 0) {
        ::poll(entries, 2, -1);
        for (int index = 0; index < 2; ++index) {
            if (entries[index].fd < 0 || entries[index].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t count = PosixIO::readSome(entries[index].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[index]->append(buffer, static_cast<std::size_t>(count));
            } else {
                ::close(entries[index].fd);
                // poll skips negative descriptors, and the outer loop ends when both are -1.
                entries[index].fd = -1;
            }
        }
    }
    while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    if (in[1] >= 0)
        ::close(in[1]);
    return run;
}

::testing::AssertionResult exitedCleanly(const RelayRun& run)
{
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        return ::testing::AssertionFailure() << "wait status " << run.status;
    if (!run.error.empty())
        return ::testing::AssertionFailure() << "standard error: " << run.error;
    return ::testing::AssertionSuccess();
}

RelayTest::RelayTest()
{
    // Only claude is connected from the start; a test for another provider must write its
    // connection first.
    m_root.writeConnection("claude", true, firstGeneration);
}

std::vector<std::string> RelayTest::command(const std::string& provider, const std::string& event,
                                            const std::string& generation) const
{
    return {"--root", m_root.path(), "--provider", provider, "--event", event, "--generation", generation};
}

RelayRun RelayTest::relay(const std::string& provider, const std::string& event, const std::string& input,
                          const std::string& generation) const
{
    const auto deadlines = [this] { return drops().value("deadline", std::uint64_t{0}); };
    // A run that raises the deadline count is undone and repeated; the fifth is returned whatever
    // it did. If the count goes from 0 to 1, the counters file is put back, events added by the
    // run are deleted, and the next attempt starts. A test that expects a deadline drop must
    // therefore call runRelay.
    for (int attempt = 1;; ++attempt) {
        const std::string countersBefore = readFile(m_root.file("metrics/drops.json"));
        const std::uint64_t deadlinesBefore = deadlines();
        const std::vector<std::string> eventsBefore = entries("events");
        RelayRun run = relayOnce(provider, event, input, generation);
        if (deadlines() == deadlinesBefore || attempt == 5)
            return run;
        if (countersBefore.empty())
            ::unlink(m_root.file("metrics/drops.json").c_str());
        else
            writeFile(m_root.file("metrics/drops.json"), countersBefore);
        for (const std::string& name : entries("events")) {
            if (std::find(eventsBefore.begin(), eventsBefore.end(), name) == eventsBefore.end())
                ::unlink(m_root.file("events/" + name).c_str());
        }
    }
}

RelayRun RelayTest::relayOnce(const std::string& provider, const std::string& event, const std::string& input,
                              const std::string& generation) const
{
    return runRelay(command(provider, event, generation), input);
}

nlohmann::json RelayTest::drops() const
{
    // Folds pending counts into drops.json before reading it, so this read can change files. With
    // no counters the result is an empty object, which tests compare against.
    if (!entries("metrics").empty())
        AgentHookEventQueue(m_root.path()).foldPendingDrops(1.0);
    const std::string content = readFile(m_root.file("metrics/drops.json"));
    return content.empty() ? nlohmann::json::object() : nlohmann::json::parse(content);
}

std::vector<nlohmann::json> RelayTest::records() const
{
    std::vector<nlohmann::json> result;
    // Names without the .json ending are passed over, so they neither count as records nor reach
    // the parser.
    for (const std::string& name : entries("events")) {
        if (name.ends_with(".json"))
            result.push_back(nlohmann::json::parse(readFile(m_root.file("events/" + name))));
    }
    return result;
}

std::vector<std::string> RelayTest::entries(const std::string& relative) const
{
    return directoryEntries(m_root.file(relative));
}

std::string RelayTest::claudeInput(const std::string& event, const std::string& session)
{
    return nlohmann::json{{"hook_event_name", event},
                          {"session_id", session},
                          {"prompt_id", "p-1"},
                          {"transcript_path", "/home/someone/.claude/projects/x.jsonl"}}
        .dump();
}

std::string RelayTest::statusLineInput()
{
    // An hour from now, so the reset time lies in the future whenever the test runs.
    const double resetsAt = unixFromInstant(currentInstant()) + 3600;
    return nlohmann::json{
        {"session_id", "s-status"},
        {"rate_limits", {{"five_hour", {{"used_percentage", 42}, {"resets_at", resetsAt}}}}}}
        .dump();
}

} // namespace ferrolune::test
