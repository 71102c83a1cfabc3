#pragma once

#include "core/hooks/AgentConfigFiles.h"
#include "core/hooks/AgentConfigOwnership.h"
#include "core/hooks/AgentConfigPlan.h"
#include "core/hooks/AgentConfigTransformation.h"
#include "core/model/AgentHookSupport.h"
#include "hooksupport/AgentHookConnection.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace ferrolune {

// Where, for one user and one hook data root, each agent keeps the file its official hooks are
// registered in, and the operations that preview, apply and inspect that registration. Every
// path it holds is canonical; every operation verifies the roots before touching a file.
class AgentConfigIntegration
{
public:
    // An agent's directory is the home's default unless `directories` names another.
    AgentConfigIntegration(const std::string& home, const std::string& dataRoot,
                           const std::string& launcherPath,
                           const std::map<AgentConfigProvider, std::string>& directories = {});

    std::string home;
    std::string dataRoot;
    std::string launcherPath;
    // Every provider's configuration directory.
    std::map<AgentConfigProvider, std::string> directories;
    // Called during apply just before the agent's file is exchanged, and before a conflicting
    // exchange is recovered from; the application leaves both empty.
    std::function<void()> beforeConfigurationExchange;
    std::function<void()> beforeConflictRecovery;

    // What the catalog says of the provider's hook.
    static const AgentHookSupport& support(AgentConfigProvider provider);
    // The agent's configuration file.
    std::string target(AgentConfigProvider provider) const;
    std::string directoryOf(AgentConfigProvider provider) const;
    // <dataRoot>/private/<provider>
    std::string privateDirectory(AgentConfigProvider provider) const;
    std::string ownershipPath(AgentConfigProvider provider) const;

    // The path with "." and ".." resolved and duplicate or trailing slashes dropped. Callers pass
    // real paths, so no link is resolved here.
    static std::string canonical(const std::string& path);

    // SHA-256 of the paths above joined by line feeds, the directories in the providers' order: a
    // plan is only applied by its own editor.
    std::string identity() const;

    // A preview of registering the provider's hooks; `managedConfiguration` refuses at once.
    AgentConfigPlan plan(AgentConfigProvider provider, bool enableStatusLine,
                         bool managedConfiguration) const;
    // A preview of taking Ferrolune's entries out again.
    AgentConfigPlan removalPlan(AgentConfigProvider provider) const;
    AgentConfigRegistrationState registrationState(AgentConfigProvider provider) const;

    // The check every operation runs first: all paths inside the home, the launcher where it must be.
    void validateRoots() const;
    // A snapshot of "ownership.json" as a verified record; nothing for no snapshot.
    std::optional<AgentConfigOwnership>
    decodeOwnership(const std::optional<AgentConfigSnapshot>& snapshot) const;
    // The provider's "connection.json", verified; nothing when there is none.
    std::optional<AgentHookConnection>
    readConnection(AgentConfigProvider provider,
                   std::optional<AgentConfigSnapshot>* snapshot = nullptr) const;
    AgentConfigPlan makePlan(AgentConfigProvider provider, AgentConfigOperation operation,
                             bool statusLine) const;

    // Carries out a plan the user confirmed: refuses unless the consent names exactly this plan
    // and allows a private backup, and when anything it was computed from has moved.
    AgentConfigReceipt apply(const AgentConfigPlan& plan, const AgentConfigConsent& consent) const;
    void writeConnection(AgentConfigProvider provider, bool enabled, const std::string& generation) const;
    // The backup's path.
    std::string saveBackup(const AgentConfigSnapshot& snapshot, AgentConfigProvider provider,
                           const std::string& planID) const;

    // The new content of the provider's file for `operation`, removing only entries whose content
    // equals what `ownership` recorded. Writes nothing.
    AgentConfigTransformation transform(const std::optional<std::string>& bytes, AgentConfigProvider provider,
                                        AgentConfigOperation operation, bool statusLine,
                                        const std::string& generation,
                                        const std::optional<AgentConfigOwnership>& ownership) const;
    AgentConfigTransformation transformKimi(const std::optional<std::string>& bytes,
                                            AgentConfigOperation operation, const std::string& generation,
                                            const std::optional<AgentConfigOwnership>& ownership) const;
    // The entry registered for one event.
    nlohmann::json ownedEntry(AgentConfigProvider provider, const std::string& event,
                              const std::string& generation, bool legacyQwenAsync = false) const;
    // The relay's command line: nine single-quoted words.
    std::string command(AgentConfigProvider provider, const std::string& event,
                        const std::string& generation) const;
    // The status line saved before Ferrolune's was put in; nothing when there was none.
    std::optional<nlohmann::json> loadOriginalStatusLine(AgentConfigProvider provider) const;
    // A status line the relay can run and save: a command of 1 to 16384 bytes without NUL.
    static bool commandStatusLine(const nlohmann::json& value);
    // A JSON number equal to 1, never a boolean.
    static bool schemaOne(const nlohmann::json& value);

    // The guarded file layer over this home and data root.
    AgentConfigFiles files() const { return AgentConfigFiles(home, dataRoot); }
};

} // namespace ferrolune
