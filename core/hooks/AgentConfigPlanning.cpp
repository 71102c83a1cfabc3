// Everything computed before a write: root checks, the private records, previews, registration.
#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "core/hooks/ConfigurationDocument.h"
#include "core/hooks/KimiHookDocument.h"
#include "hooksupport/Uuid.h"

#include <algorithm>
#include <set>

namespace ferrolune {

namespace {

using Case = AgentConfigErrorCase;
using nlohmann::json;

bool strictlyInside(const std::string& path, const std::string& directory)
{
    return path.size() > directory.size() + 1 && path.compare(0, directory.size(), directory) == 0 &&
           path[directory.size()] == '/';
}

// Kimi Code's change as it stands in config.toml: its sentences as comments, then the
// [[hooks]] tables it appends or takes out.
std::string kimiPreview(bool enable, const std::vector<AgentConfigOwnedHook>& hooks)
{
    std::string text = enable ? "# Enable official local turn start and interruption hooks\n"
                              : "# Remove exact Ferrolune-owned entries; preserve later user changes\n";
    text += "# Only Ferrolune's [[hooks]] tables are appended or taken out; every other line keeps its "
            "bytes.\n\n";
    // As they are appended: one table after another.
    for (const auto& hook : hooks)
        text += KimiHookDocument::render(json::parse(hook.value, nullptr, false)) + "\n";
    return text;
}

std::string newGeneration()
{
    try {
        return Uuid::random().text();
    } catch (const std::exception&) {
        throw AgentConfigError(Case::unavailable);
    }
}

} // namespace

void AgentConfigIntegration::validateRoots() const
{
    const auto spelled = [](const std::string& path) {
        return path.find('\0') == std::string::npos && path.size() < 4096;
    };
    bool safe = home != "/" && strictlyInside(dataRoot, home) &&
                launcherPath == dataRoot + "/bin/ferrolune-hook" && spelled(home) && spelled(dataRoot);
    for (const auto& [provider, directory] : directories)
        safe = safe && strictlyInside(directory, home) && spelled(directory);
    if (!safe)
        throw AgentConfigError(Case::unsafePath);
    files().directory(home, false, false);
}

std::optional<AgentConfigOwnership>
AgentConfigIntegration::decodeOwnership(const std::optional<AgentConfigSnapshot>& snapshot) const
{
    if (!snapshot)
        return std::nullopt;
    const auto record = AgentConfigOwnership::decoded(snapshot->bytes);
    const auto invalid = [] { throw AgentConfigError(Case::invalidConfiguration); };
    if (record.schemaVersion != 1 || !Uuid::isValid(record.generation) ||
        record.targetPath != target(record.provider))
        invalid();
    const auto eventList = events(record.provider);
    if (record.active) {
        std::set<std::string> owned, expected(eventList.begin(), eventList.end());
        for (const auto& hook : record.hooks)
            owned.insert(hook.event);
        if (owned != expected || record.hooks.size() != eventList.size())
            invalid();
    } else if (!record.hooks.empty() || record.statusLine || !record.originallyEmptyEvents.empty()) {
        invalid();
    }
    for (const auto& event : record.originallyEmptyEvents) {
        if (std::find(eventList.begin(), eventList.end(), event) == eventList.end())
            invalid();
    }
    const auto ownEntry = [&](const AgentConfigOwnedHook& hook, const std::string& generation) {
        const auto written = [&](bool legacy) {
            return ConfigurationDocument::canonical(
                ownedEntry(record.provider, hook.event, generation, legacy));
        };
        return hook.value == written(false) ||
               (record.provider == AgentConfigProvider::qwen && hook.value == written(true));
    };
    const auto ownStatusLine = [&](const std::string& text, const std::string& generation) {
        const json line = json::parse(text, nullptr, false);
        return record.provider == AgentConfigProvider::claude && line.is_object() &&
               line.value("type", json()) == "command" &&
               line.value("command", json()) ==
                   command(AgentConfigProvider::claude, "statusline", generation);
    };
    for (const auto& hook : record.hooks) {
        if (!ownEntry(hook, record.generation))
            invalid();
    }
    if (record.statusLine && !ownStatusLine(*record.statusLine, record.generation))
        invalid();
    // Entries of earlier generations: each must be exactly what one of them wrote.
    const auto& previous = record.previousGenerations;
    if (!record.active && (!previous.empty() || !record.previousHooks.empty()))
        invalid();
    for (const auto& generation : previous) {
        if (!Uuid::isValid(generation))
            invalid();
    }
    for (const auto& hook : record.previousHooks) {
        if (std::find(eventList.begin(), eventList.end(), hook.event) == eventList.end() ||
            std::none_of(previous.begin(), previous.end(),
                         [&](const std::string& generation) { return ownEntry(hook, generation); }))
            invalid();
    }
    for (const auto& line : record.previousStatusLines) {
        if (std::none_of(previous.begin(), previous.end(),
                         [&](const std::string& generation) { return ownStatusLine(line, generation); }))
            invalid();
    }
    return record;
}

std::optional<AgentHookConnection>
AgentConfigIntegration::readConnection(AgentConfigProvider provider,
                                       std::optional<AgentConfigSnapshot>* snapshot) const
{
    const auto read = files().snapshot(privateDirectory(provider) + "/connection.json", true);
    if (snapshot)
        *snapshot = read;
    if (!read)
        return std::nullopt;
    try {
        const auto connection = AgentHookConnection::decode(read->bytes);
        if (connection.isValid())
            return connection;
    } catch (const std::exception&) {
    }
    throw AgentConfigError(Case::invalidConfiguration);
}

AgentConfigPlan AgentConfigIntegration::plan(AgentConfigProvider provider, bool enableStatusLine,
                                             bool managedConfiguration) const
{
    if (managedConfiguration)
        throw AgentConfigError(Case::managedConfiguration);
    return makePlan(provider, AgentConfigOperation::enable, enableStatusLine);
}

AgentConfigPlan AgentConfigIntegration::removalPlan(AgentConfigProvider provider) const
{
    return makePlan(provider, AgentConfigOperation::remove, false);
}

AgentConfigPlan AgentConfigIntegration::makePlan(AgentConfigProvider provider, AgentConfigOperation operation,
                                                 bool statusLine) const
{
    validateRoots();
    const auto file = files().snapshot(target(provider), false);
    const auto ownershipFile = files().snapshot(ownershipPath(provider), true);
    const auto ownership = decodeOwnership(ownershipFile);
    const auto connection = readConnection(provider);
    const bool enable = operation == AgentConfigOperation::enable;
    const bool active = ownership && ownership->active;
    const bool reuse = enable && connection && connection->enabled && active &&
                       connection->generation == ownership->generation;
    std::string generation = reuse ? ownership->generation : newGeneration();
    const auto bytes = file ? std::optional<std::string>(file->bytes) : std::nullopt;
    auto transformation = transform(bytes, provider, operation, statusLine, generation, ownership);
    if (enable && transformation.changed && reuse) {
        generation = newGeneration();
        transformation = transform(bytes, provider, operation, statusLine, generation, ownership);
    }

    const auto& listed = enable ? transformation.ownedHooks
                                : (ownership ? ownership->hooks : std::vector<AgentConfigOwnedHook>{});
    // Kimi Code's file is TOML: its change is shown as it will stand there.
    std::string preview;
    if (provider == AgentConfigProvider::kimi) {
        preview = kimiPreview(enable, listed);
    } else {
        json hooks = json::array();
        for (const auto& hook : listed) {
            json entry = json::parse(hook.value, nullptr, false);
            hooks.push_back({{"event", hook.event}, {"entry", entry.is_discarded() ? json() : entry}});
        }
        const bool showsStatusLine =
            enable ? transformation.statusLineEnabled : ownership && ownership->statusLine;
        const json document = {
            {"provider", rawValue(provider)},
            {"operation", rawValue(operation)},
            {"purpose", enable ? "Enable official local status hooks and optional status-line quota"
                               : "Remove exact Ferrolune-owned entries; preserve later user changes"},
            {"hooks", hooks},
            {"statusLine", showsStatusLine ? json{{"type", "command"},
                                                  {"command", command(provider, "statusline", generation)}}
                                           : json()},
            {"formatting",
             "Changed hooks/statusLine are formatted with the existing indentation; unrelated top-level "
             "fields retain their bytes."},
            {"privateBackupRequired", true},
        };
        preview = document.dump(2, ' ', false, json::error_handler_t::replace);
    }

    AgentConfigPlan plan;
    plan.id = newGeneration();
    plan.provider = provider;
    plan.operation = operation;
    plan.targetPath = target(provider);
    if (file)
        plan.originalSHA256 = file->fingerprint();
    plan.generation = generation;
    plan.preview = std::move(preview);
    plan.warnings = transformation.warnings;
    plan.hasChanges = transformation.changed;
    plan.requiresAction = transformation.changed || (!enable && active);
    plan.statusLineEnabled = transformation.statusLineEnabled;
    plan.requestStatusLine = statusLine;
    plan.editorIdentity = identity();
    if (file)
        plan.originalIdentity = file->identity();
    if (ownershipFile)
        plan.ownershipSHA256 = ownershipFile->fingerprint();
    return plan;
}

AgentConfigRegistrationState AgentConfigIntegration::registrationState(AgentConfigProvider provider) const
{
    validateRoots();
    const auto ownership = decodeOwnership(files().snapshot(ownershipPath(provider), true));
    if (ownership && ownership->provider != provider)
        throw AgentConfigError(Case::invalidConfiguration);
    const auto connection = readConnection(provider);
    AgentConfigRegistrationState state;
    state.provider = provider;
    state.hasOwnedRegistration = ownership && ownership->active;
    state.isEnabled = state.hasOwnedRegistration && connection && connection->enabled &&
                      connection->generation == ownership->generation;
    state.isQuotaEnabled =
        state.isEnabled && provider == AgentConfigProvider::claude && ownership->statusLine;
    if (connection)
        state.generation = connection->generation;
    else if (ownership)
        state.generation = ownership->generation;
    return state;
}

} // namespace ferrolune
