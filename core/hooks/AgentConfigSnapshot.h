#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace ferrolune {

// A file's whole content together with the status taken before it was read.
struct AgentConfigSnapshot
{
    std::string bytes;
    struct stat info
    {};

    // Device (signed 32-bit) and inode, as "dev:ino".
    std::string identity() const { return identityOf(info); }
    std::string fingerprint() const;

    static std::string identityOf(const struct stat& info);
};

// Lowercase hexadecimal SHA-256 of `bytes`.
std::string sha256Hex(std::string_view bytes);

} // namespace ferrolune
