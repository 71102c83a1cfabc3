// Feeds arbitrary bytes to the conversation importer. The first byte chooses the format; the rest
// is the file. Every input decodes into sessions the imported-session archive accepts, or is
// refused with the importer's own error and nothing else.
#include "Require.h"
#include "core/conversations/ConversationImporter.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"

#include <cstddef>
#include <cstdint>

using namespace ferrolune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr ConversationImportFormat formats[] = {ConversationImportFormat::portableJSON,
                                                           ConversationImportFormat::codexJSONL,
                                                           ConversationImportFormat::claudeJSONL};
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    try {
        const ImportedConversationBatch batch = ConversationImporter::decode(bytes, formats[data[0] % 3]);
        try {
            ImportedSessionRepository::validate({1, batch.sessions, false});
        } catch (const ImportedSessionRepositoryError&) {
            require(false);
        }
    } catch (const ConversationImportError&) {
    }
    return 0;
}
