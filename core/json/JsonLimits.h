#pragma once

#include <cstddef>

// The bounds parseJson sets on JSON text, which every reader that judges text as it does keeps.
namespace ferrolune::JsonLimits {

// Most levels of arrays and objects, one inside another; the document's own value is the first.
inline constexpr std::size_t depth = 512;

} // namespace ferrolune::JsonLimits
