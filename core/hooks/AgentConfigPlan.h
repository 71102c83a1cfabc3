#pragma once

#include "core/hooks/AgentConfigProvider.h"

#include <optional>
#include <string>
#include <vector>

namespace ferrolune {

// One previewed change of an agent's configuration file, tied to the editor that made it and to
// the bytes and identity of the file it read; apply refuses it when any of them moved.
struct AgentConfigPlan
{
    std::string id;
    AgentConfigProvider provider = AgentConfigProvider::claude;
    AgentConfigOperation operation = AgentConfigOperation::enable;
    std::string targetPath;
    std::optional<std::string> originalSHA256;
    std::string generation;
    std::string preview;
    std::vector<std::string> warnings;
    bool hasChanges = false;
    bool requiresAction = false;
    bool statusLineEnabled = false;
    bool requestStatusLine = false;
    std::string editorIdentity;
    std::optional<std::string> originalIdentity;
    std::optional<std::string> ownershipSHA256;

    // A plan prints as its preview.
    const std::string& description() const { return preview; }
};

// The user's confirmation of one plan.
struct AgentConfigConsent
{
    std::string planID;
    AgentConfigProvider provider = AgentConfigProvider::claude;
    bool permitsPrivateBackup = false;
};

// What an apply did.
struct AgentConfigReceipt
{
    AgentConfigProvider provider = AgentConfigProvider::claude;
    bool changed = false;
    std::optional<std::string> backupPath;
    std::optional<std::string> originalSHA256;
    std::optional<std::string> resultingSHA256;
    std::string generation;
    std::vector<std::string> warnings;
};

// Whether Ferrolune's hooks are registered for one agent, and in force.
struct AgentConfigRegistrationState
{
    AgentConfigProvider provider = AgentConfigProvider::claude;
    std::optional<std::string> generation;
    bool hasOwnedRegistration = false;
    bool isEnabled = false;
    bool isQuotaEnabled = false;

    friend bool operator==(const AgentConfigRegistrationState&,
                           const AgentConfigRegistrationState&) = default;
};

} // namespace ferrolune
