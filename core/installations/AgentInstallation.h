#pragma once

#include "core/installations/AgentVersionIssue.h"
#include "core/installations/AgentVersionSource.h"
#include "core/model/AgentProvider.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What a scan found of one agent on this machine: its application, its command, its data, and
// the installed version with the evidence for it.
struct AgentInstallation
{
    AgentProvider provider;
    bool applicationFound = false;
    bool commandFound = false;
    bool dataFound = false;
    std::optional<QString> version;
    std::optional<QString> applicationVersion;
    AgentVersionSource versionSource = AgentVersionSource::unknown;
    AgentVersionIssue versionIssue = AgentVersionIssue::metadataUnavailable;
    // The npm package the version was read from.
    std::optional<QString> versionPackage;

    bool isDetected() const { return applicationFound || commandFound || dataFound; }
    // A data directory alone does not make an agent installed.
    bool isInstalled() const { return applicationFound || commandFound; }

    friend bool operator==(const AgentInstallation&, const AgentInstallation&) = default;
};

} // namespace ferrolune
