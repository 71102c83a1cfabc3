// Feeds arbitrary bytes to the Codex IPC projection parser, whole and in chunks of sizes drawn
// from the input. Both give one outcome; a value it returns stays within the parser's bounds;
// and it judges a text as parseJson does, except where it must not decode (an escape in a
// dropped string), where a patch's path cannot name the target of its value, where an object
// repeats a key, and for a leading byte-order mark, which parseJson skips.
#include "Require.h"
#include "core/codex/ipc/CodexIPCError.h"
#include "core/codex/ipc/CodexIPCProjectionParser.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonNumberToken.h"
#include "core/json/JsonText.h"
#include "core/json/JsonUniqueKeys.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

using namespace ferrolune;

namespace {

struct DecodeFailure
{
    friend bool operator==(DecodeFailure, DecodeFailure) { return true; }
};

using Outcome = std::variant<IPCValue, CodexIPCError::Case, DecodeFailure>;

// Chunk sizes from 1 to 64 bytes, drawn from a generator seeded with the input.
Outcome parse(std::string_view input, std::optional<std::uint64_t> seed)
{
    CodexIPCProjectionParser parser;
    try {
        std::size_t at = 0;
        std::uint64_t state = seed.value_or(0);
        while (at < input.size()) {
            std::size_t length = input.size() - at;
            if (seed) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                length = std::min<std::size_t>(length, 1 + (state >> 58));
            }
            parser.feed(QByteArrayView(input.substr(at, length)));
            at += length;
        }
        return parser.finish();
    } catch (const CodexIPCError& error) {
        return error.reason();
    } catch (const JsonDecodeError&) {
        return DecodeFailure{};
    }
}

// Values and the memory estimate of a returned value: 64 bytes each, plus text bytes.
void measure(const IPCValue& value, std::int64_t& values, std::int64_t& bytes)
{
    ++values;
    bytes += CodexIPCProjectionParser::bytesPerNode;
    if (const auto text = value.string()) {
        bytes += text->toUtf8().size();
    } else if (const auto* elements = value.array()) {
        for (const IPCValue& element : *elements)
            measure(element, values, bytes);
    } else if (const auto* members = value.object()) {
        for (const auto& [key, member] : *members) {
            bytes += key.toUtf8().size();
            measure(member, values, bytes);
        }
    }
}

// A \uD800…\uDFFF escape, which only a decoder refuses.
bool holdsSurrogateEscape(std::string_view input)
{
    for (std::size_t at = input.find("\\u"); at != std::string_view::npos; at = input.find("\\u", at + 1)) {
        if (at + 3 < input.size() && (input[at + 2] == 'd' || input[at + 2] == 'D')) {
            const char next = input[at + 3];
            if ((next >= '8' && next <= '9') || (next >= 'a' && next <= 'f') || (next >= 'A' && next <= 'F'))
                return true;
        }
    }
    return false;
}

std::optional<Json> json(std::string_view input)
{
    try {
        return parseJson(input);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

// An object that repeats a key: JSON keeps the last value, the parser may judge the first.
bool repeatsAKey(std::string_view input)
{
    try {
        parseJsonUniqueKeys(input);
        return false;
    } catch (const JsonDecodeError&) {
        return true;
    }
}

// A patch with a value whose path holds an element that is neither a string nor a whole number
// from 0 to 100,000: the parser refuses it, JSON does not.
bool holdsUnreadablePatchPath(const Json& document)
{
    if (!document.is_object() || !document.contains("params") || !document["params"].is_object())
        return false;
    const Json& params = document["params"];
    if (!params.contains("change") || !params["change"].is_object())
        return false;
    const Json& change = params["change"];
    if (!change.contains("patches") || !change["patches"].is_array())
        return false;
    for (const Json& patch : change["patches"]) {
        if (!patch.is_object() || !patch.contains("value") || !patch.contains("path") ||
            !patch["path"].is_array())
            continue;
        for (const Json& element : patch["path"]) {
            if (element.is_string())
                continue;
            if (!isJsonNumber(element))
                return true;
            const auto text = jsonNumberText(element);
            const double number = text ? jsonNumberValue(*text) : element.get<double>();
            if (number < 0 || number > 100000 ||
                number != static_cast<double>(static_cast<std::int64_t>(number)))
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Outcome whole = parse(input, std::nullopt);
    std::uint64_t seed = size;
    for (std::size_t index = 0; index < size && index < 16; ++index)
        seed = seed * 131 + data[index];
    require(parse(input, seed) == whole);
    require(parse(input, seed ^ 0x9E3779B97F4A7C15ULL) == whole);

    if (const auto* root = std::get_if<IPCValue>(&whole)) {
        std::int64_t values = 0;
        std::int64_t bytes = 0;
        measure(*root, values, bytes);
        require(values <= CodexIPCProjectionParser::maximumNodes);
        require(bytes <= CodexIPCProjectionParser::defaultMemoryLimit);
    }

    if (input.starts_with("\xEF\xBB\xBF"))
        return 0;
    const auto document = json(input);
    if (std::holds_alternative<IPCValue>(whole))
        require(document || holdsSurrogateEscape(input));
    else if (std::holds_alternative<DecodeFailure>(whole))
        require(!document);
    else if (std::get<CodexIPCError::Case>(whole) == CodexIPCError::Case::malformed)
        require(!document || holdsUnreadablePatchPath(*document) || repeatsAKey(input));
    return 0;
}
