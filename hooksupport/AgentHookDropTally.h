#pragma once

#include "hooksupport/AgentHookDirectory.h"
#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/FileDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolune {

// A count of dropped events of one failure kept in metrics/ as "tally-<failure>" or
// "tally-<failure>-1", one byte per drop, for drops that find every pending-drop name of their
// failure taken. Relays append under a shared lock and only to a tally still linked; a fold
// counts it by its size and removes it under an exclusive lock, so no byte lands in a tally
// already counted. A fold holds at most one of the two at a time, so a relay never has to wait
// for it: it appends to the other.
class AgentHookDropTally final
{
public:
    static constexpr std::string_view prefix = "tally-";
    static constexpr std::string_view secondSuffix = "-1";

    // The failure whose tally `name` is, if it is one.
    static std::optional<AgentHookFailure::Case> failureOf(std::string_view name);

    // Adds one drop of `failure`, giving up at `deadline` (monotonic seconds). Reports nothing.
    static void add(const AgentHookDirectory& metrics, AgentHookFailure::Case failure,
                    double deadline) noexcept;

    // The tally `name` locked for folding; `busy` when relays keep it until `deadline` or a
    // short while. A name that is not a tally of ours is removed (never followed) and yields nothing.
    static std::optional<AgentHookDropTally> take(const AgentHookDirectory& metrics, const std::string& name,
                                                  double deadline);

    const std::string& name() const { return m_name; }
    AgentHookFailure::Case failure() const { return m_failure; }
    std::uint64_t count() const { return m_count; }

private:
    AgentHookDropTally(FileDescriptor file, std::string name, AgentHookFailure::Case failure,
                       std::uint64_t count)
        : m_file(std::move(file)), m_name(std::move(name)), m_failure(failure), m_count(count)
    {}

    // Held, exclusively locked, until the tally has been removed.
    FileDescriptor m_file;
    std::string m_name;
    AgentHookFailure::Case m_failure;
    std::uint64_t m_count;
};

} // namespace ferrolune
