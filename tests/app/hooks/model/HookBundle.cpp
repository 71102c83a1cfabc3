/*
 * Builds a throwaway application on disk: a bundle with a copy of the built relay tool and a build
 * record, beside a private data directory and home. The constructor leaves a "qa" bundle that
 * names its own data directory; tests call stamp() again before they create a controller to get
 * another profile. runHook() then plays the agent by running the command found in the settings
 * file.
 */
#include "HookBundle.h"

#include "testsupport/BuildPaths.h"
#include "testsupport/relay/RelayRetry.h"

#include <QString>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace ferrolune::test {

HookBundle::HookBundle()
{
    ::mkdir(bundle().c_str(), 0755);
    ::mkdir(dataDirectory().c_str(), 0700);
    ::mkdir(home().c_str(), 0700);
    const std::string tool = bundle() + "/ferrolune-hook";
    writeFile(tool, readFile(binaryDirectory() + "/ferrolune-hook"));
    ::chmod(tool.c_str(), 0755);
    stamp("qa", dataDirectory());
}

void HookBundle::stamp(const std::string& profile, const std::optional<std::string>& dataDirectory,
                       const std::string& identifier) const
{
    nlohmann::json keys{{"CFBundleIdentifier", identifier}, {"FerroluneBuildProfile", profile}};
    if (dataDirectory)
        keys["FerroluneDataDirectory"] = *dataDirectory;
    const std::string path = bundle() + "/build-info.json";
    writeFile(path, keys.dump());
    ::chmod(path.c_str(), 0644);
}

OfficialHookController::Location HookBundle::location(std::map<std::string, std::string> environment) const
{
    return {QString::fromStdString(bundle()), QString::fromStdString(dataDirectory()),
            QString::fromStdString(home()), std::move(environment)};
}

void HookBundle::runHook(const OfficialHookController& hooks, const std::string& settingsPath,
                         const std::string& event, const std::string& input)
{
    ASSERT_TRUE(hooks.context());
    const auto settings = nlohmann::json::parse(readFile(settingsPath));
    // Takes the first hook of the event's first group only, so a settings file that lists a
    // foreign hook first would run that one instead.
    const std::string line = settings["hooks"][event][0]["hooks"][0]["command"];
    relayCommandLine(hooks.context()->root, line, input);
}

} // namespace ferrolune::test
