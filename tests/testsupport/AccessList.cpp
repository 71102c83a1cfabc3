#include "testsupport/AccessList.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <sys/xattr.h>

namespace ferrolune::test {

bool grantByAccessList(const std::string& path, bool defaultList)
{
    // The kernel's binary form: a version, then (tag, permissions, id) entries in tag order.
    struct Entry
    {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t noId = 0xFFFFFFFF;
    // A named user with full rights but an empty mask: the mode bits stay 0700, so only the
    // presence of the list can make a check refuse the entry.
    const std::array<Entry, 5> entries{
        {{0x01, 7, noId}, {0x02, 7, 65534}, {0x04, 0, noId}, {0x10, 0, noId}, {0x20, 0, noId}}};
    std::string blob(4, '\0');
    const std::uint32_t version = 2;
    std::memcpy(blob.data(), &version, sizeof version);
    for (const Entry& entry : entries)
        blob.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    const char* name = defaultList ? "system.posix_acl_default" : "system.posix_acl_access";
    return ::setxattr(path.c_str(), name, blob.data(), blob.size(), 0) == 0;
}

} // namespace ferrolune::test
