#pragma once

namespace ferrolune {

// What a scan found of one agent on this machine; the scanner completes the record.
struct AgentInstallation
{
    bool applicationFound = false;
    bool commandFound = false;
    bool dataFound = false;

    friend bool operator==(const AgentInstallation&, const AgentInstallation&) = default;
};

} // namespace ferrolune
