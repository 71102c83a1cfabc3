// Feeds arbitrary bytes to the JSON scanner and to parseJson, as one document and line by
// line. Both must judge every text alike, and every field the scanner reads must equal the
// one in parseJson's document.
#include "core/json/JsonLineScanner.h"
#include "tests/core/json/JsonScanAgreement.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace ferrolune;

namespace {

// Short keys, which the fuzzer finds easily, at a few depths.
const std::vector<JsonFieldPath> fields{
    {"a"}, {"b"}, {""}, {"a", "a"}, {"a", "b"}, {"b", "a"}, {"a", "b", "c"}, {"é"},
};

void require(std::string_view text, JsonLineScanner& scanner)
{
    if (const auto fault = scanDisagreement(scanner, fields, text)) {
        std::fprintf(stderr, "scanner and parseJson disagree: %s\n", fault->c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static JsonLineScanner scanner(fields);
    static JsonLineScanner lines;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    require(input, scanner);
    lines.scanLines(input, [](std::string_view line, auto) { require(line, scanner); });
    return 0;
}
