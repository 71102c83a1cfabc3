#pragma once

#include <QString>

namespace ferrolune {

// Seconds as the shortest decimal that reads back as the same double, never in exponent form.
class SecondsText final
{
public:
    // "12.5", "1700000000"
    static QString shortest(double seconds);
    // The same with a fractional part always: "1700000000.0", "12.25".
    static QString withFraction(double seconds);
};

} // namespace ferrolune
