// Feeds arbitrary text to the decoders of Kimi Code's own files. The first byte chooses the
// record; the rest is the file's text. Every input decodes, or is refused with the decoding
// error of the JSON layer or the reader's error for a date it cannot read.
#include "Require.h"
#include "core/json/JsonCoding.h"
#include "core/json/JsonDecodeError.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/kimi/KimiSessionRecords.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ferrolune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        switch (data[0] % 4) {
        case 0:
            (void)decodeJsonText<KimiMetadata>(text);
            break;
        case 1:
            (void)decodeJsonText<KimiState>(text);
            break;
        case 2:
            (void)decodeJsonText<KimiIndexLine>(text);
            break;
        default:
            (void)decodeJsonText<KimiCurrentMetadata>(text);
            break;
        }
    } catch (const JsonDecodeError&) {
    } catch (const LocalDirectoryError& error) {
        require(error.reason() == LocalDirectoryError::Case::invalidSessionMetadata);
    }
    return 0;
}
