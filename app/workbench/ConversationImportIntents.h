#pragma once

#include "core/conversations/ImportedConversationBatch.h"
#include "core/model/ConversationImportFormat.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the conversation import on the connections page asks of the store.
class ConversationImportIntents
{
public:
    // Hands a chosen log file, by its file URL ("file:///…"), to the followed conversation
    // file's connection.
    virtual void selectConversationFile(const QString& url, ConversationImportFormat format) = 0;
    // Saves a reviewed batch and shows it; the failure text, nothing once saved.
    virtual std::optional<QString> importConversations(const ImportedConversationBatch& batch) = 0;

protected:
    ~ConversationImportIntents() = default;
};

} // namespace ferrolune
