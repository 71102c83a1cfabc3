// Feeds arbitrary bytes to the conversation importer. The first byte chooses the format; the rest
// is the file. Every input decodes into sessions the imported-session archive accepts, or is
// refused with the importer's own error and nothing else. The decoders read only what they use:
// such a parse refuses exactly the texts parseJson refuses. The same bytes read as an
// imported-session archive are refused with the repository's error or written back as a text that
// reads as the same archive.
#include "Require.h"
#include "core/conversations/ConversationImporter.h"
#include "core/conversations/ImportedSessionArchiveReader.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonKeep.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ferrolune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr ConversationImportFormat formats[] = {ConversationImportFormat::portableJSON,
                                                           ConversationImportFormat::codexJSONL,
                                                           ConversationImportFormat::claudeJSONL};
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const std::string_view text(bytes.data(), static_cast<std::size_t>(bytes.size()));
    const auto accepts = [text](const auto& parse) {
        try {
            parse(text);
            return true;
        } catch (const JsonDecodeError&) {
            return false;
        }
    };
    JsonKeep some;
    some.member("sessions", JsonKeep().elementsUntilRefused(JsonKeep().member("id"), [](const Json& element) {
        return element.is_object();
    }));
    const bool valid = accepts([](std::string_view value) { return parseJson(value); });
    require(accepts([](std::string_view value) { return JsonKeep().parse(value); }) == valid);
    require(accepts([&some](std::string_view value) { return some.parse(value); }) == valid);
    try {
        const ImportedConversationBatch batch = ConversationImporter::decode(bytes, formats[data[0] % 3]);
        try {
            ImportedSessionRepository::validate({1, batch.sessions, false});
        } catch (const ImportedSessionRepositoryError&) {
            require(false);
        }
    } catch (const ConversationImportError&) {
    }
    try {
        ImportedArchiveKeptMembers kept;
        const ImportedSessionArchive archive = ImportedSessionArchiveReader::decode(bytes, &kept);
        const QByteArray written = ImportedSessionRepository::encode(archive, kept);
        ImportedArchiveKeptMembers keptAgain;
        require(ImportedSessionArchiveReader::decode(written, &keptAgain) == archive);
        require(keptAgain == kept);
    } catch (const ImportedSessionRepositoryError&) {
    }
    return 0;
}
