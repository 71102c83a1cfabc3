#pragma once

#include <exception>

namespace ferrolune {

// A Kimi Code metadata read would take one directory read past its 8 MiB budget.
class KimiBudgetError : public std::exception
{
public:
    enum class Case
    {
        exhausted,
    };

    const char* what() const noexcept override { return "exhausted"; }
    Case reason() const noexcept { return Case::exhausted; }
};

} // namespace ferrolune
