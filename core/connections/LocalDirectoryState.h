#pragma once

#include "core/model/AgentSession.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <optional>

namespace ferrolune {

// One directory agent's connection as the directory controller keeps it.
struct LocalDirectoryState
{
    bool enabled = false;
    bool refreshing = false;
    bool connected = false;
    QList<AgentSession> sessions;
    std::optional<Instant> lastReadAt;
    std::optional<LocalDirectoryError> error;
    int skippedFiles = 0;
    bool limited = false;
    // The connect (true) or disconnect (false) that could not be saved: the file still holds
    // the earlier choice until a later save succeeds.
    std::optional<bool> unsaved;
    // The logs read whole that hold no conversation; not among skippedFiles.
    int emptyFiles = 0;

    friend bool operator==(const LocalDirectoryState&, const LocalDirectoryState&) = default;
};

} // namespace ferrolune
