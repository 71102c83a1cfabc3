#pragma once

#include <functional>
#include <string>

namespace ferrolune::test {

// Runs `relay`, one relay of one event into the hook data root `root`, and runs it again, up to
// five times in all, while it adds no record and counts a drop at its deadline instead: a machine
// too busy for the relay's deadline is not what these tests are about.
void relayPastBusyDeadlines(const std::string& root, const std::function<void()>& relay);

// Runs the shell command `line`, as an agent runs a hook's command line, with `input` on standard
// input, past busy deadlines in `root`; it must exit with status 0.
void relayCommandLine(const std::string& root, const std::string& line, const std::string& input);

} // namespace ferrolune::test
