#pragma once

#include "core/hooks/AgentConfigOwnership.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolune {

// The warning for an owned entry the user edited or removed: it stays where it is.
inline constexpr std::string_view changedEntryWarning =
    "A Ferrolune hook was changed or removed; the current entry is preserved.";

// The new content of an agent's file after Ferrolune's entries were taken out and, for an enable,
// put in again, with what apply records about them.
struct AgentConfigTransformation
{
    std::string bytes;
    bool changed = false;
    bool statusLineEnabled = false;
    std::vector<AgentConfigOwnedHook> ownedHooks;
    std::optional<AgentConfigOwnership> ownership;
    // The status line the file held before Ferrolune's was put in; null means none.
    std::optional<nlohmann::json> originalStatusLine;
    bool saveOriginalStatusLine = false;
    // Ferrolune's entries, of the recorded or an earlier generation, that this change takes out.
    std::vector<AgentConfigOwnedHook> supersededHooks;
    std::vector<std::string> supersededStatusLines;
    std::vector<std::string> warnings;
};

} // namespace ferrolune
