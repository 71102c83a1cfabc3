#pragma once

#include <QString>
#include <cstdint>

namespace ferrolune {

// One process of a resource sample.
struct AgentProcessMeasurement
{
    // "pid:seconds:microseconds" of the process's start: stable for its life, different for a
    // reused pid.
    QString identity;
    // User plus system time so far.
    std::uint64_t cpuNanoseconds = 0;
    std::uint64_t residentMemoryBytes = 0;

    friend bool operator==(const AgentProcessMeasurement&, const AgentProcessMeasurement&) = default;
};

} // namespace ferrolune
