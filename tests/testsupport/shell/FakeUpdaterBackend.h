#pragma once

#include "core/shell/AppUpdateController.h"

#include <memory>

namespace ferrolune::test {

// An update framework that records what it was asked and answers as the test sets it.
class FakeUpdaterBackend final : public UpdaterBackend
{
public:
    bool startSucceeds = true;
    int starts = 0;
    int checks = 0;
    bool canCheck = true;
    bool automatic = false;
    bool refusesAutomatic = false;
    std::optional<bool> sendsProfile;

    bool start(AppUpdateController&) override
    {
        ++starts;
        return startSucceeds;
    }
    void setSendsSystemProfile(bool sends) override { sendsProfile = sends; }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override { automatic = on && !refusesAutomatic; }
    void checkForUpdates() override { ++checks; }
};

// The settings of a production build that pass the update check.
inline QVariantMap productionUpdateInfo()
{
    using Config = AppUpdateConfiguration;
    return {
        {Config::versionKey, 1},
        {Config::frameworkVersionKey, QStringLiteral("2.10.0")},
        {Config::enabledKey, true},
        {Config::profileKey, QStringLiteral("production")},
        {Config::automaticChecksKey, true},
        {Config::intervalKey, 86400},
        {Config::automaticUpdatesKey, false},
        {Config::allowsAutomaticUpdatesKey, false},
        {Config::systemProfilingKey, false},
        {Config::sendsProfileKey, false},
        {Config::publicKeyKey, QString::fromLatin1(QByteArray(32, 'k').toBase64())},
        {Config::feedKey, Config::officialFeed},
    };
}

struct UpdaterFixture
{
    FakeUpdaterBackend* backend;
    std::unique_ptr<AppUpdateController> controller;
};

inline UpdaterFixture makeUpdater(const QVariantMap& info = productionUpdateInfo())
{
    auto backend = std::make_unique<FakeUpdaterBackend>();
    auto* raw = backend.get();
    return {raw, std::make_unique<AppUpdateController>(
                     info, AppUpdateConfiguration::productionBundleIdentifier, std::move(backend))};
}

} // namespace ferrolune::test
