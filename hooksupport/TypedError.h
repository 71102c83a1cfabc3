#pragma once

#include "hooksupport/EnumNames.h"

#include <exception>

namespace ferrolune {

// The base of every typed error: it carries one case of its enumeration, and what() is that
// case's name. A user message, where a component has one, is the derived error's own.
template <NamedEnum C> class TypedError : public std::exception
{
    static_assert(namesAreTerminated<C>(), "what() hands out the names as C strings");

public:
    using Case = C;

    explicit TypedError(Case reason) noexcept : m_reason(reason) {}

    Case reason() const noexcept { return m_reason; }

    // The case name.
    const char* what() const noexcept override { return rawValue(m_reason).data(); }

    friend bool operator==(const TypedError& left, const TypedError& right) noexcept
    {
        return left.m_reason == right.m_reason;
    }

private:
    Case m_reason;
};

} // namespace ferrolune
