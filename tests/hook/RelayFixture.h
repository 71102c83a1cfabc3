#pragma once

#include "testsupport/HookRoot.h"
#include "testsupport/Sanitizers.h"
#include "testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ferrolune::test {

// What one run of the real ferrolune-hook binary left behind.
struct RelayRun
{
    int status = -1; // the raw wait status
    std::string output;
    std::string error;
};

// Runs the built ferrolune-hook with `arguments` and `input` on standard input. With
// `holdInputOpen`, standard input is not closed until the tool has exited.
RelayRun runRelay(const std::vector<std::string>& arguments, const std::string& input,
                  bool holdInputOpen = false);

// A hook data root with Claude Code connected, and the real relay tool to drive against it.
class RelayTest : public ::testing::Test
{
protected:
    RelayTest();

    std::vector<std::string> command(const std::string& provider, const std::string& event,
                                     const std::string& generation = firstGeneration) const;
    // One run of the tool. A run that the machine starved past one of the tool's own deadlines
    // (a "deadline" drop appeared) says nothing about the case: its traces are undone and it is
    // run again, a few times at most.
    RelayRun relay(const std::string& provider, const std::string& event, const std::string& input,
                   const std::string& generation = firstGeneration) const;
    // One run, taken as it comes: for cases about deadlines.
    RelayRun relayOnce(const std::string& provider, const std::string& event, const std::string& input,
                       const std::string& generation = firstGeneration) const;

    // The drop counters once the pending drops are folded in, as the application would see them,
    // or an empty object when nothing was counted.
    nlohmann::json drops() const;
    // The decoded event records in events/.
    std::vector<nlohmann::json> records() const;
    // Every entry name in `relative` under the root, sorted.
    std::vector<std::string> entries(const std::string& relative) const;

    // A Claude Code hook input for `event` in session `session`.
    static std::string claudeInput(const std::string& event, const std::string& session);
    // A Claude Code status-line input with one usable quota window.
    static std::string statusLineInput();

    TemporaryDirectory m_temporary;
    HookRoot m_root{m_temporary.path()};
};

// A run that ended as every run of the tool must: exit status 0 and nothing on standard error.
::testing::AssertionResult exitedCleanly(const RelayRun& run);

} // namespace ferrolune::test
