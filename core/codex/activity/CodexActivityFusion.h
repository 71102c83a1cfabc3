#pragma once

#include "core/codex/activity/CodexActivitySnapshot.h"
#include "hooksupport/Instant.h"

#include <limits>
#include <optional>

namespace ferrolune {

// Decides, per Codex session, whether the published activity follows the session log or the
// desktop app, and whether a session the log shows running should be followed again by the
// desktop client. Pure functions of the snapshots given.
class CodexActivityFusion final
{
public:
    CodexActivityFusion() = delete;

    static constexpr Instant distantPast = -std::numeric_limits<double>::infinity();
    static constexpr Instant distantFuture = std::numeric_limits<double>::infinity();

    // The snapshot to publish from the log's, the desktop's and the last published one.
    static CodexActivitySnapshot merge(const std::optional<CodexActivitySnapshot>& file,
                                       const std::optional<CodexActivitySnapshot>& runtime,
                                       const std::optional<CodexActivitySnapshot>& previous, Instant now);
    // Whether the desktop client should follow the session again.
    static bool shouldRearm(const CodexActivitySnapshot& file,
                            const std::optional<CodexActivitySnapshot>& known, Instant now);
    // True when the desktop already reported the log's turn as ended.
    static bool shouldSuppressSameTurnRearm(const CodexActivitySnapshot& file,
                                            const std::optional<CodexActivitySnapshot>& known);
    // Both name a turn, they differ, none is empty, and `a` started after `b` (a missing start
    // of `b` counts as the distant past).
    static bool isNewerTurn(const CodexActivitySnapshot& a, const CodexActivitySnapshot& b);
};

} // namespace ferrolune
