#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolune {

// The type of a JSON value as a scan reports it.
enum class JsonKind : std::uint8_t
{
    null,
    boolean,
    number,
    string,
    array,
    object
};

// Object keys from the root to one field: {"message", "usage", "input_tokens"}.
using JsonFieldPath = std::vector<std::string>;

// Reads a few fields out of JSON text without building a document, for logs where
// gigabytes pass and a line matters for two or three of its fields. A text is valid
// exactly when parseJson accepts it, so a line is never judged differently by the two;
// like parseJson, the last of repeated keys wins. Each scanner keeps its parser state and
// buffers, sized to the largest text seen, between texts: use one per reader and thread.
class JsonLineScanner final
{
public:
    // At most 64 fields (std::invalid_argument otherwise), asked for once and addressed by
    // their index here. A field inside an array is never found; an empty path never is.
    explicit JsonLineScanner(std::vector<JsonFieldPath> fields = {});
    ~JsonLineScanner();
    JsonLineScanner(JsonLineScanner&&) noexcept;
    JsonLineScanner& operator=(JsonLineScanner&&) noexcept;

    // Has later scans also read `field`, when it is an array, as a message's content of parts:
    // the string "text" of each element that is an object whose "type" is the string "text".
    void collectTextParts(std::size_t field);

    // How many bytes after a text (whatever they hold) let scan() read it where it lies rather
    // than copy it.
    static constexpr std::size_t padding = 64;

    // Scans one JSON text (a line or a whole document; texts beyond 4 GiB are refused), after
    // which `readable` more bytes may be read. The kind of its root value, or nothing when
    // parseJson would refuse it; then no field is present.
    std::optional<JsonKind> scan(std::string_view text, std::size_t readable = 0);

    // Scans each line of `buffer` (lines end at '\n'; a final line needs none, and an
    // empty buffer has none) and calls visit(line, scan(line)) while the fields hold
    // that line's values.
    template <typename Visit> void scanLines(std::string_view buffer, Visit&& visit);

    // The fields of the last scan, read from its text: they and their views stay valid until the
    // next scan and, for a text read where it lies, while that text does.
    std::optional<JsonKind> kind(std::size_t field) const;
    bool contains(std::size_t field) const { return kind(field).has_value(); }
    // Unescaped.
    std::optional<std::string_view> string(std::size_t field) const;
    // The double parseJson's coding reads (a number too small for a double is zero).
    std::optional<double> number(std::size_t field) const;
    // A number written as a whole of up to 15 digits without sign or leading zero (most counts
    // are), or nothing, also for every other number: those are read with number().
    std::optional<std::int64_t> integer(std::size_t field) const;
    // The same, or `otherwise` (such a number is never negative, so -1 tells nothing): a plain
    // value comes back in a register, where an optional one is put together in memory.
    std::int64_t integerOr(std::size_t field, std::int64_t otherwise) const;
    // The number exactly as written.
    std::optional<std::string_view> numberText(std::size_t field) const;
    std::optional<bool> boolean(std::size_t field) const;
    // The texts of the parts of a field given to collectTextParts(), in order and unescaped;
    // empty unless the field is an array. Valid as long as string() views are.
    const std::vector<std::string_view>& textParts(std::size_t field) const;

private:
    class Parser;
    std::unique_ptr<Parser> m_parser;
};

template <typename Visit> void JsonLineScanner::scanLines(std::string_view buffer, Visit&& visit)
{
    while (!buffer.empty()) {
        const std::size_t end = buffer.find('\n');
        const std::string_view line = buffer.substr(0, end);
        visit(line, scan(line));
        if (end == std::string_view::npos)
            break;
        buffer.remove_prefix(end + 1);
    }
}

} // namespace ferrolune
