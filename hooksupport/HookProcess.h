#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolune {

// How the relay tool talks to standard input, its child processes and standard output
// without ever blocking past a deadline. Failures are AgentHookFailure exceptions.
class HookProcess final
{
public:
    HookProcess() = delete;

    struct Result
    {
        std::string output;
        // The raw wait status; 0 is a normal exit with code 0.
        int status = 0;
    };

    // All of standard input up to end of file, within `seconds`.
    static std::string readInput(double seconds);

    // Runs `executable` (an absolute path) in a process group of its own, feeds it `input` and
    // collects its standard output. The run is complete once the child has exited and its output
    // has reached end of file; whatever is left in its group is killed either way. The child also
    // gets each descriptor of `inherited` (all above 2) as descriptor 3, 4, ... in that order.
    // Before a child is stopped early, whatever the reason (its deadline, its output, a failed
    // `didStart`), `beforeStop` is asked how many seconds it may still take to end by itself (for
    // work it cannot break off), which the run waits, no longer reading its output, before killing
    // it. The run fails as it would have either way.
    static Result run(const std::string& executable, const std::vector<std::string>& arguments,
                      std::string_view input, double seconds, std::size_t outputLimit,
                      const std::function<void()>& didStart = {}, const std::vector<int>& inherited = {},
                      const std::function<double()>& beforeStop = {});

    // Writes all of `data` to standard output within `seconds`.
    static void writeOutput(std::string_view data, double seconds);
};

} // namespace ferrolune
