#pragma once

#include "core/model/AgentSession.h"

#include <QByteArrayView>
#include <QList>

namespace ferrolune {

// Decodes one Codex session log (JSON Lines) into exactly one session.
class CodexConversationDecoder final
{
public:
    CodexConversationDecoder() = delete;

    // Throws ConversationImportError.
    static QList<AgentSession> decode(QByteArrayView bytes);
};

} // namespace ferrolune
