#pragma once

#include "hooksupport/Instant.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace ferrolune {

// Reads an internet date-time, "2025-06-01T10:00:00.250+02:00": date, "T", time, an optional
// fraction of any length and a zone that is required ("Z" or an offset of at most ±18:00).
class InternetDateTime final
{
public:
    InternetDateTime() = delete;

    // The moment, or nothing when the text is not of that form or names no real date or time.
    static std::optional<Instant> parse(std::string_view text);
    static std::optional<Instant> parse(QStringView text);

    // The moment as whole seconds since 1970 and the fraction of a second, read as the nearest
    // double; a stricter reader caps the fraction's digits.
    struct Parts
    {
        std::int64_t unixSeconds = 0;
        double fraction = 0;
    };
    static std::optional<Parts>
    parts(std::string_view text, std::size_t maximumFractionDigits = std::numeric_limits<std::size_t>::max());
};

} // namespace ferrolune
