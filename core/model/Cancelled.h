#pragma once

#include <exception>

namespace ferrolune {

// Thrown where work ends because its caller stopped wanting it (a service stopped, a newer
// generation started). Never a failure to show: callers drop it silently.
class Cancelled final : public std::exception
{
public:
    const char* what() const noexcept override { return "Cancelled"; }
};

} // namespace ferrolune
