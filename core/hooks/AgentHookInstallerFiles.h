#pragma once

#include "core/hooks/AgentHookInstaller.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/TestSeam.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

// The installer's file primitives: no step follows a link, every descriptor is closed on every path.
namespace ferrolune::hookinstall {

inline constexpr std::size_t toolLimit = 67'108'864;
inline constexpr std::size_t infoLimit = 262'144;
inline constexpr std::size_t ownerLimit = 16'384;

[[noreturn]] void fail(AgentHookInstallErrorCase reason);

struct FileSnapshot
{
    std::string bytes;
    struct stat info
    {};

    // Computed once: a tool is compared several times per install.
    const std::string& hash() const;
    AgentHookFileIdentity identity() const;

private:
    mutable std::optional<std::string> m_hash;
};

void validateAbsolute(const std::string& path);
FileDescriptor openDirectory(const std::string& path);
// The directory `name` of `directory`, without following a link.
FileDescriptor openChild(int directory, const std::string& name);
// `descriptor` is still the directory `path` names.
void verifyBinding(int descriptor, const std::string& path);
void exactDirectoryPermissions(int descriptor);
bool exists(int directory, const std::string& name);
// Without `privateMode` the owner may be root and group or others may not write.
FileSnapshot snapshot(int directory, const std::string& name, std::size_t maxBytes,
                      std::optional<mode_t> privateMode);
void writeExclusive(std::string_view data, int directory, const std::string& name, mode_t mode);
// Called with the name once writeExclusive created the file, before any byte is written; unset in
// the application.
extern TestSeam<void(const std::string& name)> exclusiveFileCreated;
// Renames within or between directories; `exchange` swaps, otherwise the target must not exist.
void rename(int from, const std::string& name, int to, const std::string& target, bool exchange);

} // namespace ferrolune::hookinstall
