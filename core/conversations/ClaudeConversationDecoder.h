#pragma once

#include "core/model/AgentSession.h"

#include <QByteArrayView>
#include <QList>

namespace ferrolune {

// Decodes one Claude session log (JSON Lines) into exactly one session.
class ClaudeConversationDecoder final
{
public:
    ClaudeConversationDecoder() = delete;

    // Throws ConversationImportError.
    static QList<AgentSession> decode(QByteArrayView bytes);
};

} // namespace ferrolune
