#pragma once

#include <stdexcept>

namespace ferrolune {

// A value that JSON cannot carry (NaN or an infinity); the document is not
// written rather than written with a null where a number belongs.
class JsonEncodeError : public std::runtime_error
{
public:
    enum class Kind
    {
        nonFiniteNumber
    };

    explicit JsonEncodeError(Kind kind) : std::runtime_error("nonFiniteNumber"), m_kind(kind) {}

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace ferrolune
