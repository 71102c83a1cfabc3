#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ferrolune {

// Why a JSON document or one of its records could not be read.
class JsonDecodeError : public std::runtime_error
{
public:
    enum class Kind
    {
        malformed,    // not JSON text, or nested too deeply
        missingKey,   // a required key is absent
        wrongType,    // a value (or null) of the wrong JSON type
        unknownCase,  // a string that names no case of its enumeration
        invalidValue, // the right JSON type, but a value the field cannot hold
    };

    JsonDecodeError(Kind kind, std::string path = {});

    Kind kind() const { return m_kind; }
    // Where the failure lies, as keys and indices joined by "." ("messages.2.role").
    const std::string& path() const { return m_path; }

    // Called while the error passes outwards through the records that hold the value.
    JsonDecodeError within(std::string_view key) const;
    JsonDecodeError within(std::size_t index) const;

private:
    Kind m_kind;
    std::string m_path;
};

} // namespace ferrolune
