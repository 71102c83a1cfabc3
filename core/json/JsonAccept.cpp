#include "core/json/JsonAccept.h"

#include "core/json/JsonDecodeError.h"
#include "core/json/JsonLineScanner.h"

namespace ferrolune {

namespace {

// Texts up to this size reuse one scanner per thread; a larger one gets its own, so that a
// thread does not keep a large file's buffers for good.
constexpr std::size_t reusedSize = std::size_t{1} << 20;

} // namespace

bool acceptsJson(std::string_view text)
{
    if (text.size() > reusedSize)
        return JsonLineScanner().scan(text).has_value();
    thread_local JsonLineScanner scanner;
    return scanner.scan(text).has_value();
}

std::optional<Json> tryParseJson(std::string_view text)
{
    if (!acceptsJson(text))
        return std::nullopt;
    // The scanner judges as parseJson does, so this throws only if the two ever disagree.
    try {
        return parseJson(text);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

} // namespace ferrolune
