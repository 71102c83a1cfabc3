#pragma once

#include "core/model/ConversationMessage.h"

#include <QList>

namespace ferrolune {

// What a person reading a conversation is shown of it: every message but what an agent wrote
// into the user's turn (a command's markup, a reminder). The import's review counts these and
// the conversation's window lists them, so both speak of the same messages.
class ConversationTranscript final
{
public:
    ConversationTranscript() = delete;

    static bool shows(const ConversationMessage& message);
    static QList<ConversationMessage> shown(const QList<ConversationMessage>& messages);
};

} // namespace ferrolune
