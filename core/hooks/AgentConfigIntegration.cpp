#include "core/hooks/AgentConfigIntegration.h"

#include "core/hooks/AgentConfigSnapshot.h"

#include <vector>

namespace ferrolune {

namespace {

std::string orDefault(const std::optional<std::string>& directory, const std::string& home, const char* name)
{
    return AgentConfigIntegration::canonical(directory ? *directory : home + "/" + name);
}

} // namespace

AgentConfigIntegration::AgentConfigIntegration(
    const std::string& home_, const std::string& dataRoot_, const std::string& launcherPath_,
    const std::optional<std::string>& claude, const std::optional<std::string>& cursor,
    const std::optional<std::string>& qwen, const std::optional<std::string>& qoder,
    const std::optional<std::string>& kimi, const std::optional<std::string>& codebuddy)
    : home(canonical(home_)), dataRoot(canonical(dataRoot_)), launcherPath(canonical(launcherPath_)),
      claudeDirectory(orDefault(claude, home, ".claude")),
      cursorDirectory(orDefault(cursor, home, ".cursor")), qwenDirectory(orDefault(qwen, home, ".qwen")),
      qoderDirectory(orDefault(qoder, home, ".qoder")), kimiDirectory(orDefault(kimi, home, ".kimi-code")),
      codebuddyDirectory(orDefault(codebuddy, home, ".codebuddy"))
{}

std::string AgentConfigIntegration::directoryOf(AgentConfigProvider provider) const
{
    switch (provider) {
    case AgentConfigProvider::claude:
        return claudeDirectory;
    case AgentConfigProvider::cursor:
        return cursorDirectory;
    case AgentConfigProvider::qwen:
        return qwenDirectory;
    case AgentConfigProvider::qoder:
        return qoderDirectory;
    case AgentConfigProvider::kimi:
        return kimiDirectory;
    case AgentConfigProvider::codebuddy:
        return codebuddyDirectory;
    }
    return {};
}

std::string AgentConfigIntegration::target(AgentConfigProvider provider) const
{
    switch (provider) {
    case AgentConfigProvider::cursor:
        return cursorDirectory + "/hooks.json";
    case AgentConfigProvider::kimi:
        return kimiDirectory + "/config.toml";
    default:
        return directoryOf(provider) + "/settings.json";
    }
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
    const std::string text = home + "\n" + dataRoot + "\n" + launcherPath + "\n" + claudeDirectory + "\n" +
                             cursorDirectory + "\n" + qwenDirectory + "\n" + qoderDirectory + "\n" +
                             kimiDirectory + "\n" + codebuddyDirectory;
    return sha256Hex(text);
}

} // namespace ferrolune
