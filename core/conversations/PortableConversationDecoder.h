#pragma once

#include "core/model/AgentSession.h"

#include <QByteArrayView>
#include <QList>

namespace ferrolune {

// Decodes the portable conversation file: one JSON document of many sessions.
class PortableConversationDecoder final
{
public:
    PortableConversationDecoder() = delete;

    // Throws ConversationImportError.
    static QList<AgentSession> decode(QByteArrayView bytes);
};

} // namespace ferrolune
