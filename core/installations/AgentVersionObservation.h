#pragma once

#include "core/installations/AgentVersionIssue.h"
#include "core/installations/AgentVersionSource.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the command-line evidence says of one agent: is its command there, and which version.
struct AgentVersionObservation
{
    bool commandFound = false;
    std::optional<QString> version;
    AgentVersionSource source = AgentVersionSource::unknown;
    AgentVersionIssue issue = AgentVersionIssue::notFound;
    std::optional<QString> packageName;

    friend bool operator==(const AgentVersionObservation&, const AgentVersionObservation&) = default;
};

} // namespace ferrolune
