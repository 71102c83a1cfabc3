#pragma once

#include "core/continuity/IdleProjectError.h"
#include "core/continuity/ReminderInboxError.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "testsupport/Processes.h"

#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune {

inline void PrintTo(const IdleProjectError& error, std::ostream* out)
{
    *out << error.what();
}

inline void PrintTo(const ReminderInboxError& error, std::ostream* out)
{
    *out << error.what();
}

} // namespace ferrolune

namespace ferrolune::test {

// The `Error` that `body` threw, if any.
template <typename Error, typename Body> std::optional<Error> failureOf(Body&& body)
{
    try {
        body();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// `json` padded with trailing spaces to exactly `size` bytes.
inline std::string paddedTo(std::string json, std::size_t size)
{
    json.resize(size, ' ');
    return json;
}

// What can stand at a file's path instead of a regular file.
struct Intruder
{
    const char* name;
    // Makes it at `path`; `valid` is the path of a readable, valid file beside it.
    std::function<bool(const std::string& path, const std::string& valid)> place;
};

inline const Intruder intruders[] = {
    {"link to a valid file",
     [](const std::string& path, const std::string& valid) {
         return ::symlink(valid.c_str(), path.c_str()) == 0;
     }},
    {"directory",
     [](const std::string& path, const std::string&) { return ::mkdir(path.c_str(), 0700) == 0; }},
    {"FIFO", [](const std::string& path, const std::string&) { return ::mkfifo(path.c_str(), 0600) == 0; }},
};

// Runs `body` in a child process that an alarm ends after `seconds`, so a read that blocks
// fails the test instead of hanging it. True when `body` returned true in time.
inline bool finishesWithin(unsigned seconds, const std::function<bool()>& body)
{
    ::fflush(stdout);
    ::fflush(stderr);
    const pid_t child = forkQuietly();
    if (child < 0)
        return false;
    if (child == 0) {
        ::alarm(seconds);
        bool passed = false;
        try {
            passed = body();
        } catch (...) {
        }
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace ferrolune::test
