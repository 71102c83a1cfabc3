#pragma once

#include <optional>

namespace ferrolune {

// The application settings as the store reads them; the settings model completes the fields.
struct LuneUIConfiguration
{
    // Opt-in of the Codex local token history: only true counts as on.
    std::optional<bool> localTokenHistory;

    friend bool operator==(const LuneUIConfiguration&, const LuneUIConfiguration&) = default;
};

} // namespace ferrolune
