// Kimi Code's hooks live in [[hooks]] tables of config.toml, edited line by line.
#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "core/hooks/ConfigurationDocument.h"
#include "core/hooks/KimiHookDocument.h"

#include <algorithm>

namespace ferrolune {

AgentConfigTransformation
AgentConfigIntegration::transformKimi(const std::optional<std::string>& bytes, AgentConfigOperation operation,
                                      const std::string& generation,
                                      const std::optional<AgentConfigOwnership>& ownership) const
{
    using Case = AgentConfigErrorCase;
    const std::string input = bytes.value_or(std::string());
    const KimiHookDocument document(input);
    std::vector<nlohmann::json> owned;
    if (ownership && ownership->active) {
        if (ownership->provider != AgentConfigProvider::kimi ||
            ownership->targetPath != target(AgentConfigProvider::kimi))
            throw AgentConfigError(Case::changed);
        for (const auto* list : {&ownership->hooks, &ownership->previousHooks}) {
            for (const auto& hook : *list) {
                auto entry = nlohmann::json::parse(hook.value, nullptr, false);
                if (!entry.is_object())
                    throw AgentConfigError(Case::invalidConfiguration);
                owned.push_back(std::move(entry));
            }
        }
    }
    AgentConfigTransformation result;
    std::vector<nlohmann::json> adding;
    if (operation == AgentConfigOperation::enable) {
        for (const std::string_view event : events(AgentHookProvider::kimi)) {
            adding.push_back(ownedEntry(AgentConfigProvider::kimi, std::string(event), generation));
            result.ownedHooks.push_back(
                {std::string(event), ConfigurationDocument::canonical(adding.back())});
        }
    }
    const auto replacement = document.replacing(owned, adding);
    // Entries of earlier generations follow the recorded ones and are not missed when absent.
    const std::size_t recorded = ownership && ownership->active ? ownership->hooks.size() : 0;
    for (std::size_t index = 0; index < owned.size(); ++index) {
        if (replacement.found[index])
            result.supersededHooks.push_back(index < recorded ? ownership->hooks[index]
                                                              : ownership->previousHooks[index - recorded]);
    }
    const bool interrupted = ownership && !ownership->previousGenerations.empty();
    if (!interrupted && std::find(replacement.found.begin(),
                                  replacement.found.begin() + static_cast<std::ptrdiff_t>(recorded),
                                  false) != replacement.found.begin() + static_cast<std::ptrdiff_t>(recorded))
        result.warnings.emplace_back(changedEntryWarning);
    result.bytes = replacement.bytes;
    result.changed = replacement.bytes != input;
    if (operation == AgentConfigOperation::enable) {
        result.ownership = AgentConfigOwnership{1,
                                                AgentConfigProvider::kimi,
                                                target(AgentConfigProvider::kimi),
                                                generation,
                                                result.ownedHooks,
                                                std::nullopt,
                                                !document.entries().empty(),
                                                true,
                                                true,
                                                {},
                                                {},
                                                {},
                                                {}};
    }
    return result;
}

} // namespace ferrolune
