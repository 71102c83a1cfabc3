// Feeds arbitrary bytes to the project's JSON reader. Every input is either refused with a
// decoding error or read into a document whose compact and pretty texts read back as the same
// text: what the project writes, it reads again unchanged.
#include "Require.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ferrolune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Json document;
    try {
        document = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JsonDecodeError&) {
        return 0;
    }
    const std::string compact = dumpJson(document);
    require(dumpJson(parseJson(compact)) == compact);
    require(dumpJson(parseJson(dumpJson(document, 2))) == compact);
    return 0;
}
