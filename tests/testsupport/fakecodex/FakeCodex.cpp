// A stand-in for `codex app-server --stdio`: answers newline-delimited JSON-RPC requests as a
// script says and logs what it was started with and every line it received.
//
// The script is the JSON file named by FERROLUNE_FAKE_CODEX_SCRIPT:
//   "log": path of the log (JSON lines: {"start": …}, {"line": text}, {"grandchild": pid})
//   "ignoreEnd": keep running after standard input ends, and ignore SIGTERM
//   "grandchild": start a child that sleeps until it is killed
//   "sessionGrandchild": the same in a session of its own, ignoring SIGTERM and holding the
//     output
//   "leaveGroup": move into the parent's process group
//   "answers": {method: [step, …]}: the steps of one method in turn, the last repeating.
// A step: "result" or "error" to answer with; "before"/"after": lines written around the
// answer in the same write; "raw": a text written instead of an answer; "delay": seconds to
// wait first (the program ends if its input closes meanwhile); "exitAfter": end after
// answering; "pieces": split the write in that many parts; "exit": end with that status
// instead of answering; "unterminated": write that many bytes without a line feed.
// A method without steps is answered with an empty result.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Json = nlohmann::json;

std::ofstream logFile;

void log(const Json& record)
{
    if (logFile.is_open())
        logFile << record.dump() << '\n' << std::flush;
}

void writeAll(std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (count <= 0)
            std::exit(3);
        done += static_cast<std::size_t>(count);
    }
}

[[noreturn]] void waitForever()
{
    for (;;)
        ::pause();
}

void writeInPieces(const std::string& text, int pieces)
{
    const std::size_t size = text.size() / static_cast<std::size_t>(pieces) + 1;
    for (std::size_t offset = 0; offset < text.size(); offset += size) {
        if (offset > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writeAll(std::string_view(text).substr(offset, size));
    }
}

// Sleeps, but ends the program once its input is closed, as a real server reading its input
// would notice.
void delay(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd input{STDIN_FILENO, 0, 0};
        if (::poll(&input, 1, 10) > 0 && (input.revents & POLLHUP) != 0)
            std::exit(0);
    }
}

void answer(const Json& step, const Json& id)
{
    if (step.contains("delay"))
        delay(step["delay"].get<double>());
    if (step.contains("exit"))
        std::exit(step["exit"].get<int>());
    if (step.contains("unterminated")) {
        const auto total = step["unterminated"].get<std::size_t>();
        const std::string chunk(65536, 'x');
        for (std::size_t done = 0; done < total; done += chunk.size())
            writeAll(chunk.substr(0, std::min(chunk.size(), total - done)));
        return;
    }
    std::string text;
    for (const Json& line : step.value("before", Json::array()))
        text += line.get<std::string>() + "\n";
    if (step.contains("raw")) {
        text += step["raw"].get<std::string>() + "\n";
    } else {
        Json message = {{"id", id}};
        if (step.contains("error"))
            message["error"] = step["error"];
        else
            message["result"] = step.value("result", Json::object());
        text += message.dump() + "\n";
    }
    for (const Json& line : step.value("after", Json::array()))
        text += line.get<std::string>() + "\n";
    writeInPieces(text, step.value("pieces", 1));
    if (step.value("exitAfter", false))
        std::exit(0);
}

std::string standardError()
{
    char target[4096] = {};
    const ssize_t size = ::readlink("/proc/self/fd/2", target, sizeof target - 1);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

void startGrandchild(bool ownSession)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (ownSession)
            ::setsid();
        ::signal(SIGTERM, SIG_IGN);
        waitForever();
    }
    log({{"grandchild", pid}});
}

} // namespace

static int run(int argc, char** argv)
{
    const char* scriptPath = std::getenv("FERROLUNE_FAKE_CODEX_SCRIPT");
    Json script = Json::object();
    if (scriptPath) {
        std::ifstream file(scriptPath);
        script = Json::parse(file);
    }
    if (script.contains("log"))
        logFile.open(script["log"].get<std::string>(), std::ios::app);

    Json environment = Json::object();
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        environment[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    char directory[4096] = {};
    log({{"start",
          {{"pid", ::getpid()},
           {"arguments", std::vector<std::string>(argv + 1, argv + argc)},
           {"environment", environment},
           {"directory", ::getcwd(directory, sizeof directory) ? directory : ""},
           {"standardError", standardError()}}}});
    const bool ignoreEnd = script.value("ignoreEnd", false);
    if (ignoreEnd)
        ::signal(SIGTERM, SIG_IGN);
    if (script.value("leaveGroup", false))
        ::setpgid(0, ::getpgid(::getppid()));
    if (script.value("grandchild", false) || script.value("sessionGrandchild", false))
        startGrandchild(script.value("sessionGrandchild", false));

    const Json answers = script.value("answers", Json::object());
    std::map<std::string, std::size_t> used;
    std::string line;
    while (std::getline(std::cin, line)) {
        log({{"line", line}});
        const Json message = Json::parse(line, nullptr, false);
        if (!message.is_object() || !message.contains("id") || !message.contains("method"))
            continue;
        const std::string method = message["method"].get<std::string>();
        const Json steps = answers.value(method, Json::array());
        Json step = Json::object();
        if (!steps.empty()) {
            std::size_t& index = used[method];
            step = steps[std::min(index, steps.size() - 1)];
            ++index;
        }
        answer(step, message["id"]);
    }
    if (ignoreEnd)
        waitForever();
    return 0;
}

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        log({{"failure", error.what()}});
        return 2;
    }
}
