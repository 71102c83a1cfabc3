// How the official hook controller finds its set-up: the build's profile and identity, read from
// the bundle beside the relay tool, decide the home it works against.
#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentHookInstaller.h"
#include "core/hooks/AgentHookInstallerFiles.h"
#include "core/hooks/OfficialHookReads.h"

#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace ferrolune {

namespace {

using Case = AgentConfigErrorCase;

[[noreturn]] void refuse()
{
    throw AgentConfigError(Case::unsafePath);
}

nlohmann::json buildInfo(const std::string& bundle)
{
    try {
        hookinstall::validateAbsolute(bundle);
        const FileDescriptor directory = hookinstall::openDirectory(bundle);
        auto keys = nlohmann::json::parse(
            hookinstall::snapshot(directory.get(), "build-info.json", hookinstall::infoLimit, std::nullopt)
                .bytes);
        if (keys.is_object())
            return keys;
    } catch (...) {
    }
    refuse();
}

std::optional<std::string> text(const nlohmann::json& keys, const char* key)
{
    const auto found = keys.find(key);
    if (found == keys.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The path with its links resolved, or as it stands when it does not exist yet.
std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

OfficialHookReads::Context
OfficialHookReads::Context::setUp(const std::string& bundle, const std::string& dataDirectory,
                                  const std::string& home,
                                  const std::map<std::string, std::string>& environment)
{
    validateSpelling(dataDirectory);
    const nlohmann::json keys = buildInfo(bundle);
    const auto profile = text(keys, "FerroluneBuildProfile");
    if (!profile || text(keys, "CFBundleIdentifier") != AgentHookInstaller::bundleIdentifier)
        refuse();
    if (*profile == "production") {
        validateSpelling(home);
        const std::string realHome = realPath(home);
        if (keys.contains("FerroluneDataDirectory") || !isInside(dataDirectory, realHome))
            refuse();
        return resolve(bundle, dataDirectory, realHome, false, environment, home);
    }
    // "developer" is a test profile as well: it must name its own data directory.
    if (*profile != "qa" && *profile != "preview" && *profile != "developer")
        refuse();
    const auto named = text(keys, "FerroluneDataDirectory");
    if (!named || !named->starts_with('/') || realPath(*named) != dataDirectory)
        refuse();
    return resolve(bundle, dataDirectory, home, true, environment);
}

} // namespace ferrolune
