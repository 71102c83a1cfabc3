#include "core/hooks/AgentConfigSnapshot.h"

#include <array>
#include <cstdint>
#include <new>
#include <openssl/evp.h>

namespace ferrolune {

std::string AgentConfigSnapshot::fingerprint() const
{
    return sha256Hex(bytes);
}

std::string AgentConfigSnapshot::identityOf(const struct stat& info)
{
    return std::to_string(static_cast<std::int32_t>(info.st_dev)) + ":" +
           std::to_string(static_cast<std::uint64_t>(info.st_ino));
}

// OpenSSL's digest uses the processor's SHA extensions; an install hashes its helper many times.
std::string sha256Hex(std::string_view bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int index = 0; index < length; ++index) {
        text += digits[digest[index] >> 4];
        text += digits[digest[index] & 0x0f];
    }
    return text;
}

} // namespace ferrolune
