#include "core/hooks/AgentConfigIntegration.h"

#include "core/hooks/AgentConfigSnapshot.h"
#include "core/model/AgentCatalog.h"

#include <vector>

namespace ferrolune {

AgentConfigIntegration::AgentConfigIntegration(const std::string& home_, const std::string& dataRoot_,
                                               const std::string& launcherPath_,
                                               const std::map<AgentConfigProvider, std::string>& overrides)
    : home(canonical(home_)), dataRoot(canonical(dataRoot_)), launcherPath(canonical(launcherPath_))
{
    for (const AgentConfigProvider provider : allCases<AgentConfigProvider>()) {
        const auto given = overrides.find(provider);
        directories[provider] =
            canonical(given != overrides.end() ? given->second : home + "/" + support(provider).directory);
    }
}

const AgentHookSupport& AgentConfigIntegration::support(AgentConfigProvider provider)
{
    return AgentCatalog::hooked(provider).hookSupport;
}

std::string AgentConfigIntegration::directoryOf(AgentConfigProvider provider) const
{
    return directories.at(provider);
}

std::string AgentConfigIntegration::target(AgentConfigProvider provider) const
{
    return directoryOf(provider) + "/" + support(provider).configurationFile;
}

std::string AgentConfigIntegration::privateDirectory(AgentConfigProvider provider) const
{
    return dataRoot + "/private/" + std::string(rawValue(provider));
}

std::string AgentConfigIntegration::ownershipPath(AgentConfigProvider provider) const
{
    return privateDirectory(provider) + "/ownership.json";
}

std::string AgentConfigIntegration::canonical(const std::string& path)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, end - start);
        if (piece == "..") {
            if (!pieces.empty())
                pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& piece : pieces)
        result += "/" + piece;
    return result.empty() ? std::string("/") : result;
}

std::string AgentConfigIntegration::identity() const
{
    std::string text = home + "\n" + dataRoot + "\n" + launcherPath;
    for (const auto& [provider, directory] : directories)
        text += "\n" + directory;
    return sha256Hex(text);
}

} // namespace ferrolune
