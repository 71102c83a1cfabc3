// Feeds arbitrary text to the decoders of Gemini CLI's chat files. The first byte chooses a
// whole JSON chat or a JSONL log; the rest is the file's text. A chat decodes or is refused as
// unreadable session metadata; a log never fails, and whatever it finds names a session.
#include "Require.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/gemini/GeminiChatFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ferrolune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static JsonLineScanner scanner = GeminiChatFile::scanner();
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        try {
            (void)GeminiChatFile::decodeDocument(text, scanner);
        } catch (const LocalDirectoryError& error) {
            require(error.reason() == LocalDirectoryError::Case::invalidSessionMetadata);
        }
        return 0;
    }
    const auto metadata = GeminiChatFile::decodeLog(text, scanner);
    require(!metadata || (metadata->sessionId && metadata->projectHash));
    return 0;
}
