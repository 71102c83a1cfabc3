#pragma once

#include "hooksupport/TypedError.h"

#include <string>
#include <string_view>

namespace ferrolune {

// The cases of JsonDecodeError, named JsonDecodeError::Kind.
enum class JsonDecodeErrorKind
{
    malformed,    // not JSON text, or nested too deeply
    missingKey,   // a required key is absent
    wrongType,    // a value (or null) of the wrong JSON type
    unknownCase,  // a string that names no case of its enumeration
    invalidValue, // the right JSON type, but a value the field cannot hold
};

template <> struct EnumNames<JsonDecodeErrorKind>
{
    static constexpr std::array<std::string_view, 5> names{"malformed", "missingKey", "wrongType",
                                                           "unknownCase", "invalidValue"};
};

// Why a JSON document or one of its records could not be read.
class JsonDecodeError final : public TypedError<JsonDecodeErrorKind>
{
public:
    using Kind = JsonDecodeErrorKind;

    JsonDecodeError(Kind kind, std::string path = {});

    Kind kind() const { return reason(); }
    // Where the failure lies, as keys and indices joined by "." ("messages.2.role").
    const std::string& path() const { return m_path; }

    // The case name, followed by " at " and the path when there is one.
    const char* what() const noexcept override { return m_description.c_str(); }

    // Called while the error passes outwards through the records that hold the value.
    JsonDecodeError within(std::string_view key) const;
    JsonDecodeError within(std::size_t index) const;

    friend bool operator==(const JsonDecodeError& left, const JsonDecodeError& right)
    {
        return left.kind() == right.kind() && left.m_path == right.m_path;
    }

private:
    std::string m_path;
    std::string m_description;
};

} // namespace ferrolune
