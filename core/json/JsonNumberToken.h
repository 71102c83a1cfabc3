#pragma once

#include <string_view>

namespace ferrolune {

// The numbers parseJson accepts, judged from their text alone: strict JSON number
// grammar, and a value a double can hold (parseJson refuses what would overflow to
// infinity; a value too small for a double is accepted).
bool isAcceptedJsonNumber(std::string_view token);

// The double the coding helpers read from what parseJson made of an accepted number.
double jsonNumberValue(std::string_view token);

} // namespace ferrolune
