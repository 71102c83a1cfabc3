// Feeds arbitrary text to the decoders of Gemini CLI's chat files. The first byte chooses a
// whole JSON chat or a JSONL log; the rest is the file's text. A chat decodes or is refused with
// the JSON layer's decoding error; a log never fails, and whatever it finds names a session.
#include "Require.h"
#include "core/json/JsonDecodeError.h"
#include "core/sessions/gemini/GeminiSessionRecords.h"

#include <cstddef>
#include <cstdint>

using namespace ferrolune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 0) {
        try {
            (void)GeminiSessionRecords::chat(text);
        } catch (const JsonDecodeError&) {
        }
        return 0;
    }
    const auto metadata = GeminiSessionRecords::log(text);
    require(!metadata || (metadata->sessionId && metadata->projectHash));
    return 0;
}
