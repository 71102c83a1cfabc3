#pragma once

#include "app/design/LuneAppSettings.h"
#include "app/store/LuneFeature.h"
#include "testsupport/TemporaryDirectory.h"

#include <QSignalSpy>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace ferrolune::test {

// A data directory of its own and a settings object over it.
class SettingsFixture : public ::testing::Test
{
protected:
    std::string settingsPath() const { return directory.file("app-settings.json"); }
    QString dataDirectory() const { return QString::fromStdString(directory.path()); }

    // Configures a new settings object over the data directory as it is now.
    LuneAppSettings& configure()
    {
        settings = std::make_unique<LuneAppSettings>(nullptr);
        didChange = std::make_unique<QSignalSpy>(settings.get(), &LuneAppSettings::settingsDidChange);
        settings->configure(dataDirectory());
        return *settings;
    }

    TemporaryDirectory directory;
    std::unique_ptr<LuneAppSettings> settings;
    std::unique_ptr<QSignalSpy> didChange;
};

// Every feature's raw value in the features' order, as the settings file lists them:
// ["sessions","popout",…].
inline std::string allFeaturesJson()
{
    std::string list = "[";
    for (const LuneFeature feature : allLuneFeatures)
        list += (list.size() > 1 ? ",\"" : "\"") + std::string(rawValue(feature)) + "\"";
    return list + "]";
}

// The defaults exactly as they are written: compact, field order, no newline.
inline const std::string defaultBytes =
    R"({"version":1,"enabled":)" + allFeaturesJson() +
    ","
    R"("clock":"auto","sessionLimit":100,"messageLimit":20000,"refreshSeconds":60,"finishedRetention":86400,)"
    R"("notchEnabled":true,"menuBarEnabled":true,"notchWidth":760,"hoverWidth":720,"residentWidth":292,)"
    R"("hoverEnabled":true,"hoverDelay":0.25,"animations":true,"showModels":true,"showResources":true,)"
    R"("glassDepth":0.32,"displayID":"automatic","quotaInHeader":true,"quotaRemaining":true,)"
    R"("quotaCountdown":true,"shortcutKey":49,"shortcutModifiers":6144,"shortcutLabel":"Ctrl+Alt+Space"})";

// `defaultBytes` with the text `from` replaced by `to` (which must occur once).
inline std::string defaultsWith(const std::string& from, const std::string& to)
{
    auto bytes = defaultBytes;
    const auto at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        bytes.replace(at, from.size(), to);
    return bytes;
}

} // namespace ferrolune::test
