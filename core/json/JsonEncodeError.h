#pragma once

#include "hooksupport/TypedError.h"

namespace ferrolune {

// The cases of JsonEncodeError, named JsonEncodeError::Kind.
enum class JsonEncodeErrorKind
{
    nonFiniteNumber
};

template <> struct EnumNames<JsonEncodeErrorKind>
{
    static constexpr std::array<std::string_view, 1> names{"nonFiniteNumber"};
};

// A value that JSON cannot carry (NaN or an infinity); the document is not
// written rather than written with a null where a number belongs.
class JsonEncodeError final : public TypedError<JsonEncodeErrorKind>
{
public:
    using Kind = JsonEncodeErrorKind;

    explicit JsonEncodeError(Kind kind) : TypedError(kind) {}

    Kind kind() const { return reason(); }
};

} // namespace ferrolune
