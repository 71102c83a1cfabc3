#include "core/conversations/ConversationImporter.h"

#include "core/conversations/ClaudeConversationDecoder.h"
#include "core/conversations/CodexConversationDecoder.h"
#include "core/conversations/PortableConversationDecoder.h"

#include <exception>

namespace ferrolune {

ImportedConversationBatch ConversationImporter::decode(QByteArrayView bytes, ConversationImportFormat format)
{
    if (bytes.size() > maximumFileBytes)
        throw ConversationImportError(ConversationImportError::Case::fileTooLarge);
    QList<AgentSession> sessions;
    try {
        switch (format) {
        case ConversationImportFormat::portableJSON:
            sessions = PortableConversationDecoder::decode(bytes);
            break;
        case ConversationImportFormat::codexJSONL:
            sessions = CodexConversationDecoder::decode(bytes);
            break;
        case ConversationImportFormat::claudeJSONL:
            sessions = ClaudeConversationDecoder::decode(bytes);
            break;
        }
    } catch (const ConversationImportError&) {
        throw;
    } catch (const std::exception&) {
        // Callers rely on one error type; anything else the JSON layer throws means bad content.
        throw ConversationImportError::invalidJSON();
    }
    if (sessions.isEmpty())
        throw ConversationImportError(ConversationImportError::Case::noConversations);
    return ImportedConversationBatch{std::move(sessions), format};
}

} // namespace ferrolune
