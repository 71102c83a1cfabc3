#include "HookBundle.h"

#include "testsupport/BuildPaths.h"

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

void HookBundle::runHook(const std::string& settingsPath, const std::string& event, const std::string& input)
{
    const auto settings = nlohmann::json::parse(readFile(settingsPath));
    QProcess shell;
    const std::string line = settings["hooks"][event][0]["hooks"][0]["command"];
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromStdString(line)});
    shell.write(input.data(), static_cast<qint64>(input.size()));
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

} // namespace ferrolune::test
