/*
 * Converts between 16 raw bytes and their hyphenated text, and makes random version 4 values.
 * Parsing takes digits of either case but writing uses upper case, so lower-case text comes back
 * changed after a round trip. Random bytes that cannot be read in full end in an exception, never
 * in a partly filled value.
 */
#include "hooksupport/Uuid.h"

#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/PosixIO.h"

#include <sys/random.h>

namespace ferrolune {

namespace {
constexpr std::size_t textLength = 36;

constexpr bool isHyphenPosition(std::size_t index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}
} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != textLength)
        return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t index = 0; index < textLength; ++index) {
        if (isHyphenPosition(index)) {
            if (text[index] != '-')
                return std::nullopt;
            continue;
        }
        const int value = hexValue(text[index]);
        if (value < 0)
            return std::nullopt;
        // The first digit of a pair moves into the high half: "3f" gives 0x03, then 0x03 << 4 |
        // 0x0f = 0x3f. With 32 digits left after the hyphens, nibble / 2 stays within 0 to 15.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] << 4 | value);
        ++nibble;
    }
    return Uuid(bytes);
}

Uuid Uuid::random()
{
    Bytes bytes{};
    const ssize_t filled = PosixIO::transferFully(bytes.size(), [&](std::size_t done) {
        return ::getrandom(bytes.data() + done, bytes.size() - done, 0);
    });
    if (filled != static_cast<ssize_t>(bytes.size()))
        throw AgentHookFailure(AgentHookFailure::Case::io);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::string Uuid::text() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(textLength);
    for (std::size_t index = 0; index < m_bytes.size(); ++index) {
        // These count bytes, not characters: byte 4 follows eight digits, so its hyphen lands at
        // position 8.
        if (index == 4 || index == 6 || index == 8 || index == 10)
            text.push_back('-');
        text.push_back(digits[m_bytes[index] >> 4]);
        text.push_back(digits[m_bytes[index] & 0x0f]);
    }
    return text;
}

} // namespace ferrolune
