// What Ferrolune writes into an agent's JSON configuration and what it takes out again.
#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "core/hooks/ConfigurationDocument.h"
#include "core/hooks/ConfigurationSplice.h"

#include <algorithm>

namespace ferrolune {

namespace {

using Case = AgentConfigErrorCase;
using Entry = AgentHookSupport::Entry;
using nlohmann::json;

std::string quoted(const std::string& word)
{
    std::string result = "'";
    for (const char character : word)
        result += character == '\'' ? std::string("'\\''") : std::string(1, character);
    return result + "'";
}

bool isTrue(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return false;
    return found->is_boolean() ? found->get<bool>() : found->is_number() && found->get<double>() == 1.0;
}

bool arrayOfObjects(const json& value)
{
    if (!value.is_array())
        return false;
    for (const auto& element : value) {
        if (!element.is_object())
            return false;
    }
    return true;
}

void checkHooksShape(const json& object, AgentConfigProvider provider)
{
    const auto hooks = object.find("hooks");
    if (hooks == object.end())
        return;
    if (!hooks->is_object())
        throw AgentConfigError(Case::unsupportedSchema);
    for (const auto& [event, groups] : hooks->items()) {
        if (!arrayOfObjects(groups))
            throw AgentConfigError(Case::unsupportedSchema);
        if (AgentConfigIntegration::support(provider).entry == Entry::flat)
            continue;
        for (const auto& group : groups) {
            const auto inner = group.find("hooks");
            if (inner == group.end() || !arrayOfObjects(*inner))
                throw AgentConfigError(Case::unsupportedSchema);
        }
    }
}

} // namespace

bool AgentConfigIntegration::schemaOne(const json& value)
{
    return value.is_number() && value.get<double>() == 1.0;
}

bool AgentConfigIntegration::commandStatusLine(const json& value)
{
    if (!value.is_object())
        return false;
    const auto type = value.find("type");
    const auto line = value.find("command");
    if (type == value.end() || *type != "command" || line == value.end() || !line->is_string())
        return false;
    const auto& text = line->get_ref<const std::string&>();
    if (text.empty() || text.size() > 16384 || text.find('\0') != std::string::npos)
        return false;
    return json{{"schemaVersion", 1}, {"statusLine", value}}.dump(2).size() <= 65536;
}

std::string AgentConfigIntegration::command(AgentConfigProvider provider, const std::string& event,
                                            const std::string& generation) const
{
    const std::string words[] = {
        launcherPath, "--root", dataRoot,       "--provider", std::string(rawValue(provider)),
        "--event",    event,    "--generation", generation};
    std::string line;
    for (const auto& word : words)
        line += (line.empty() ? "" : " ") + quoted(word);
    return line;
}

json AgentConfigIntegration::ownedEntry(AgentConfigProvider provider, const std::string& event,
                                        const std::string& generation, bool legacyQwenAsync) const
{
    const std::string line = command(provider, event, generation);
    const AgentHookSupport& facts = support(provider);
    switch (facts.entry) {
    case Entry::flat:
        return {{"command", line}};
    case Entry::toml:
        return {{"event", event}, {"command", line}, {"timeout", facts.timeout}};
    case Entry::grouped:
        break;
    }
    json hook = {{"type", "command"}, {"command", line}, {"async", facts.async || legacyQwenAsync}};
    if (facts.timeout > 0)
        hook["timeout"] = facts.timeout;
    json entry = {{"hooks", json::array({hook})}};
    if (facts.notificationMatcher && event == "Notification")
        entry["matcher"] = "permission_prompt|idle_prompt";
    return entry;
}

std::optional<json> AgentConfigIntegration::loadOriginalStatusLine(AgentConfigProvider provider) const
{
    const auto saved = files().snapshot(privateDirectory(provider) + "/original-statusline.json", true);
    if (!saved)
        throw AgentConfigError(Case::invalidConfiguration);
    const json record = json::parse(saved->bytes, nullptr, false);
    if (!record.is_object() || !record.contains("schemaVersion") || !schemaOne(record["schemaVersion"]) ||
        !record.contains("statusLine"))
        throw AgentConfigError(Case::invalidConfiguration);
    const json& line = record["statusLine"];
    if (line.is_null())
        return std::nullopt;
    if (!commandStatusLine(line))
        throw AgentConfigError(Case::invalidConfiguration);
    return line;
}

AgentConfigTransformation
AgentConfigIntegration::transform(const std::optional<std::string>& bytes, AgentConfigProvider provider,
                                  AgentConfigOperation operation, bool statusLine,
                                  const std::string& generation,
                                  const std::optional<AgentConfigOwnership>& ownership) const
{
    const AgentHookSupport& facts = support(provider);
    if (facts.entry == Entry::toml)
        return transformKimi(bytes, operation, generation, ownership);
    const bool enable = operation == AgentConfigOperation::enable;
    const ConfigurationDocument document(bytes.value_or("{}\n"));
    const json& original = document.object();
    if (isTrue(original, "disableAllHooks") || isTrue(original, "allowManagedHooksOnly"))
        throw AgentConfigError(Case::managedConfiguration);
    const bool versioned = facts.entry == Entry::flat;
    if (versioned && original.contains("version") && !schemaOne(original["version"]))
        throw AgentConfigError(Case::unsupportedSchema);
    checkHooksShape(original, provider);

    AgentConfigTransformation result;
    if (!facts.enableWarning.empty() && enable)
        result.warnings.push_back(facts.enableWarning);
    json hooks = original.contains("hooks") ? original["hooks"] : json::object();
    std::optional<json> line;
    if (original.contains("statusLine"))
        line = original["statusLine"];
    const bool active = ownership && ownership->active;
    const bool originallyHadHooks = active ? ownership->originallyHadHooks : original.contains("hooks");
    const bool originallyHadVersion = active ? ownership->originallyHadVersion : original.contains("version");
    std::vector<std::string> originallyEmptyEvents;
    if (active) {
        originallyEmptyEvents = ownership->originallyEmptyEvents;
    } else {
        for (const std::string_view event : events(provider)) {
            const auto found = hooks.find(std::string(event));
            if (found != hooks.end() && found->empty())
                originallyEmptyEvents.emplace_back(event);
        }
    }
    const auto keepsEmpty = [&](const std::string& event) {
        return std::find(originallyEmptyEvents.begin(), originallyEmptyEvents.end(), event) !=
               originallyEmptyEvents.end();
    };
    // Every change to the hooks is made to the file's bytes as well, in the same order.
    ConfigurationSplice splice(document.bytes(), document.indentation());
    const bool hooksInFile = original.contains("hooks");

    bool removed = false;
    if (active) {
        if (ownership->provider != provider || ownership->targetPath != target(provider))
            throw AgentConfigError(Case::changed);
        const auto takeOut = [&](const AgentConfigOwnedHook& owned) {
            json entries = hooks.contains(owned.event) ? hooks[owned.event] : json::array();
            auto match = entries.begin();
            while (match != entries.end() && ConfigurationDocument::canonical(*match) != owned.value)
                ++match;
            if (match == entries.end())
                return false;
            splice.eraseElement({"hooks", owned.event}, static_cast<std::size_t>(match - entries.begin()));
            entries.erase(match);
            removed = true;
            result.supersededHooks.push_back(owned);
            if (entries.empty() && !keepsEmpty(owned.event)) {
                hooks.erase(owned.event);
                splice.eraseMember({"hooks"}, owned.event);
            } else {
                hooks[owned.event] = std::move(entries);
            }
            return true;
        };
        // A record that still lists earlier generations was written by a change cut short: its
        // new entries may never have reached the file, which is no edit of the user's.
        const bool interrupted = !ownership->previousGenerations.empty();
        for (const auto& owned : ownership->hooks) {
            if (!takeOut(owned) && !interrupted)
                result.warnings.emplace_back(changedEntryWarning);
        }
        for (const auto& owned : ownership->previousHooks)
            takeOut(owned);
        const auto& previousLines = ownership->previousStatusLines;
        const std::string current = line ? ConfigurationDocument::canonical(*line) : std::string();
        const bool previousLine =
            line && std::find(previousLines.begin(), previousLines.end(), current) != previousLines.end();
        if (ownership->statusLine || previousLine) {
            if (line && (current == ownership->statusLine || previousLine)) {
                result.supersededStatusLines.push_back(current);
                line = loadOriginalStatusLine(provider);
                removed = true;
            } else if (!interrupted) {
                result.warnings.push_back("The status line was changed after setup and is preserved.");
                if (enable && statusLine)
                    throw AgentConfigError(Case::changed);
            }
        }
    }
    result.originalStatusLine = line;

    std::optional<std::string> ownedStatusLine;
    if (enable) {
        for (const std::string_view event : events(provider)) {
            const std::string name(event);
            const json entry = ownedEntry(provider, name, generation);
            if (hooksInFile && hooks.contains(name))
                splice.appendElement({"hooks", name}, entry);
            else if (hooksInFile)
                splice.setMember({"hooks"}, name, json::array({entry}));
            hooks[name].push_back(entry);
            result.ownedHooks.push_back({std::string(event), ConfigurationDocument::canonical(entry)});
        }
        if (provider == AgentConfigProvider::claude && statusLine) {
            if (line && !commandStatusLine(*line)) {
                result.warnings.push_back(
                    "This status-line type is unsupported; only status hooks will be enabled.");
            } else {
                json next = line ? *line : json{{"type", "command"}};
                next["command"] = command(provider, "statusline", generation);
                result.saveOriginalStatusLine = !(ownership && ownership->statusLine);
                result.statusLineEnabled = true;
                ownedStatusLine = ConfigurationDocument::canonical(next);
                line = std::move(next);
            }
        }
    }

    json updated = original;
    if (!enable && !removed) {
        // Nothing of ours was found: the file stays exactly as it is.
    } else {
        const auto erase = [&](const char* key) {
            if (updated.contains(key))
                splice.eraseMember({}, key);
            updated.erase(key);
        };
        if (!hooks.empty() || originallyHadHooks) {
            // A file without hooks gets them whole, its events in ascending order.
            if (!hooksInFile)
                splice.setMember({}, "hooks", hooks);
            updated["hooks"] = hooks;
        } else {
            erase("hooks");
        }
        if (line) {
            splice.setMember({}, "statusLine", *line);
            updated["statusLine"] = *line;
        } else {
            erase("statusLine");
        }
        if (versioned) {
            if (enable) {
                splice.setMember({}, "version", 1);
                updated["version"] = 1;
            } else if (!originallyHadVersion && hooks.empty()) {
                erase("version");
            }
        }
    }

    if (ConfigurationDocument::canonical(updated) == ConfigurationDocument::canonical(original)) {
        result.bytes = document.bytes();
    } else {
        result.bytes = splice.text();
        // The edit in place must hold exactly the new values; should it not, the changed members
        // are written whole, which loses their spelling but never a value.
        const json spliced = json::parse(result.bytes, nullptr, false);
        if (!splice.intact() || spliced.is_discarded() ||
            ConfigurationDocument::canonical(spliced) != ConfigurationDocument::canonical(updated))
            result.bytes = document.replacing(updated, {"hooks", "statusLine", "version"});
        result.changed = true;
        // Refused in the preview already, before apply writes a backup or a record.
        if (result.bytes.size() > AgentConfigFiles::sizeLimit)
            throw AgentConfigError(Case::invalidConfiguration);
    }
    if (enable) {
        result.ownership = AgentConfigOwnership{1,
                                                provider,
                                                target(provider),
                                                generation,
                                                result.ownedHooks,
                                                ownedStatusLine,
                                                originallyHadHooks,
                                                true,
                                                originallyHadVersion,
                                                {},
                                                {},
                                                {},
                                                originallyEmptyEvents};
    }
    return result;
}

} // namespace ferrolune
