#pragma once

// The one representation of a moment: seconds since 2001-01-01 00:00:00 UTC.
// A double, so that "not finite" values can be carried and checked.
namespace ferrolune {

using Instant = double;

inline constexpr double unixEpochToReferenceSeconds = 978307200.0;

constexpr Instant instantFromUnix(double unixSeconds)
{
    return unixSeconds - unixEpochToReferenceSeconds;
}

constexpr double unixFromInstant(Instant instant)
{
    return instant + unixEpochToReferenceSeconds;
}

// Wall-clock time now.
Instant currentInstant();

// Seconds on the monotonic clock: for deadlines, never for dates.
double monotonicSeconds();

} // namespace ferrolune
