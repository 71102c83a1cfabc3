#pragma once

#include "core/model/ConversationMessage.h"

#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// The latest turns of one Codex thread, with the thread's own update time.
struct CodexHistoryResult
{
    // Oldest first.
    QList<ConversationMessage> messages;
    Instant readAt = 0;
    Instant sourceUpdatedAt = 0;
    // Older turns exist, or a message text was cut.
    bool hasMore = false;
    std::optional<QString> accountKey;

    friend bool operator==(const CodexHistoryResult&, const CodexHistoryResult&) = default;
};

} // namespace ferrolune
