#pragma once

#include "core/json/JsonLimits.h"

#include <QByteArrayView>
#include <concepts>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolune {

// The one DOM of the project's JSON.
using Json = nlohmann::json;

// Reads JSON text (strict: no comments, no trailing commas, valid UTF-8, no raw NUL
// byte, at most JsonLimits::depth levels of nesting). A number whose text a double would not
// reproduce exactly (more digits than a double holds, or too small for its
// precision) is kept as its text, so that a decimal amount reaches its record
// unchanged; read numbers through the coding helpers, which accept both forms. A
// number beyond a double's range makes the text invalid. Throws JsonDecodeError.
Json parseJson(std::string_view text);
// The same for bytes Qt holds (QByteArray, QByteArrayView). Texts that already are string
// views keep to the overload above, so neither overload makes a call ambiguous.
template <typename Bytes>
requires std::convertible_to<const Bytes&, QByteArrayView> &&
    (!std::convertible_to<const Bytes&, std::string_view>)Json parseJson(const Bytes& bytes)
{
    const QByteArrayView view(bytes);
    return parseJson(std::string_view(view.data(), static_cast<std::size_t>(view.size())));
}

// Runs a reader of the library's SAX interface over `text` under parseJson's rules of what a
// text is; false when the text is refused (the reader's own refusals included).
template <typename Sax> bool runJsonSax(std::string_view text, Sax& sax)
{
    // The library's reader takes a NUL byte for the end of its input and would accept
    // whatever follows one; JSON text never holds a raw NUL (a string escapes it).
    if (text.find('\0') != std::string_view::npos)
        return false;
    try {
        return Json::sax_parse(text, &sax);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// The value parseJson gives a number with a fraction or exponent that it read as `value` from
// `text`: the double, or the text where a double would not reproduce it.
Json parsedJsonNumber(double value, const std::string& text);

// Writes JSON text: compact when `indent` is negative, otherwise pretty-printed
// with that many spaces per level. Numbers kept as text are written as they
// were read. Every document of the project is written through this function.
std::string dumpJson(const Json& value, int indent = -1);
// The same, or nothing when the text would be longer than `maximumBytes`: no more than that is
// ever written.
std::optional<std::string> dumpJson(const Json& value, int indent, std::size_t maximumBytes);

// A value given by the compact text dumpJson writes of it, and held as that text: dumpJson
// writes it as it would the value, so a large part of a document to be written need not be held
// as values. The text must be such a text.
Json jsonFromCompactText(std::string_view text);

// A JSON number given by its exact text, as parseJson keeps one.
Json jsonNumberFromText(std::string_view text);
// The text of such a number; nothing for every other value.
std::optional<std::string_view> jsonNumberText(const Json& value);
// True for every JSON number, whichever form it is held in.
bool isJsonNumber(const Json& value);

} // namespace ferrolune
