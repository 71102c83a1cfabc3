#pragma once

#include "core/conversations/LocalConversationFileReader.h"

namespace ferrolune {

// What the followed conversation file is doing now.
struct ConversationFileConnectionStatus
{
    enum class Kind
    {
        requiresConfirmation,
        readFailed,
        saveFailed,
        disconnected,
        saved,
        unchanged,
        readyToSave,
        waitingForCompleteLine
    };

    Kind kind = Kind::disconnected;
    LocalConversationFileConfirmationReason reason = LocalConversationFileConfirmationReason::truncated;
    std::optional<LocalConversationFileReadError> readError;
    QString saveMessage;

    static ConversationFileConnectionStatus of(Kind kind) { return {kind, {}, std::nullopt, {}}; }

    friend bool operator==(const ConversationFileConnectionStatus& left,
                           const ConversationFileConnectionStatus& right)
    {
        return left.kind == right.kind &&
               (left.kind != Kind::requiresConfirmation || left.reason == right.reason) &&
               (left.kind != Kind::readFailed || left.readError == right.readError) &&
               (left.kind != Kind::saveFailed || left.saveMessage == right.saveMessage);
    }
};

} // namespace ferrolune
