#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolune {

// A 128-bit universally unique identifier, read from and written as 8-4-4-4-12 hexadecimal text.
class Uuid
{
public:
    using Bytes = std::array<std::uint8_t, 16>;

    explicit Uuid(const Bytes& bytes) : m_bytes(bytes) {}

    // Exactly 36 characters, hyphens at 8, 13, 18 and 23, hexadecimal digits of either case elsewhere.
    static std::optional<Uuid> parse(std::string_view text);
    static bool isValid(std::string_view text) { return parse(text).has_value(); }

    // A random version 4 identifier. Throws AgentHookFailure(io) when the system has no random bytes.
    static Uuid random();

    const Bytes& bytes() const { return m_bytes; }

    // The canonical text, upper-case.
    std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    Bytes m_bytes;
};

} // namespace ferrolune
