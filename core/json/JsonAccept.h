#pragma once

#include "core/json/JsonText.h"

#include <optional>
#include <string_view>

namespace ferrolune {

// parseJson without the exception, for callers that meet many texts it refuses (lines of
// a log that are not JSON): a refused text costs a scan, not a thrown error.
bool acceptsJson(std::string_view text);
// The document parseJson reads, or nothing where it would throw.
std::optional<Json> tryParseJson(std::string_view text);

} // namespace ferrolune
