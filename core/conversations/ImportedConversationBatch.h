#pragma once

#include "core/model/AgentSession.h"
#include "core/model/ConversationImportFormat.h"

#include <QList>

namespace ferrolune {

// The sessions read from one conversation file, with the file's format.
struct ImportedConversationBatch
{
    QList<AgentSession> sessions;
    ConversationImportFormat format = ConversationImportFormat::portableJSON;

    friend bool operator==(const ImportedConversationBatch&, const ImportedConversationBatch&) = default;
};

} // namespace ferrolune
