#pragma once

#include "core/model/AgentSession.h"
#include "core/navigation/SourceOpenAction.h"

#include <optional>

namespace ferrolune {

// Decides which way back to a session's source to offer, from a few facts about what is installed.
class SourceNavigationPolicy final
{
public:
    SourceNavigationPolicy() = delete;

    // The Codex version for which returning to the exact conversation is known to work; none is.
    static inline const std::optional<QString> verifiedCodexVersion = std::nullopt;

    // Reads only the session's id, provider and demo flag. Texts are rendered now.
    static SourceOpenAction action(const AgentSession& session, bool codexInstalled, bool codexHandlesLinks,
                                   bool preciseNavigationVerified, bool doubaoWorkInstalled);
};

} // namespace ferrolune
