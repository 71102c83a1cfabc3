#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <exception>
#include <optional>

namespace ferrolune {

// The update settings of the build, checked against the three shapes a build may have:
// no self-update, a QA build checking a feed on this machine, or the official feed.
class AppUpdateConfiguration final
{
public:
    enum class Mode
    {
        disabled,
        qa,
        production
    };

    struct Failure final : std::exception
    {
        const char* what() const noexcept override { return "invalid update configuration"; }
    };

    // The production feed; compared exactly.
    static inline const QString officialFeed =
        QStringLiteral("https://updates.ferrolune.app/updates/appcast.xml");
    static inline const QString expectedFrameworkVersion = QStringLiteral("2.10.0");
    static inline const QString productionBundleIdentifier = QStringLiteral("app.ferrolune.Ferrolune");
    static inline const QString previewBundleIdentifier = QStringLiteral("app.ferrolune.Ferrolune.preview");

    // The build's keys. Booleans must be booleans and integers numbers: a value of any other
    // type reads as missing.
    static inline const QString versionKey = QStringLiteral("FerroluneUpdateConfigurationVersion");
    static inline const QString frameworkVersionKey = QStringLiteral("FerroluneUpdateFrameworkVersion");
    static inline const QString enabledKey = QStringLiteral("FerroluneUpdatesEnabled");
    static inline const QString profileKey = QStringLiteral("FerroluneBuildProfile");
    static inline const QString automaticChecksKey = QStringLiteral("FerroluneUpdateAutomaticChecks");
    static inline const QString intervalKey = QStringLiteral("FerroluneUpdateCheckInterval");
    static inline const QString automaticUpdatesKey = QStringLiteral("FerroluneUpdateAutomaticallyUpdates");
    static inline const QString allowsAutomaticUpdatesKey =
        QStringLiteral("FerroluneUpdateAllowsAutomaticUpdates");
    static inline const QString systemProfilingKey = QStringLiteral("FerroluneUpdateSystemProfiling");
    static inline const QString sendsProfileKey = QStringLiteral("FerroluneUpdateSendsSystemProfile");
    static inline const QString installerLauncherServiceKey =
        QStringLiteral("FerroluneUpdateInstallerLauncherService");
    static inline const QString downloaderServiceKey = QStringLiteral("FerroluneUpdateDownloaderService");
    static inline const QString installerConnectionServiceKey =
        QStringLiteral("FerroluneUpdateInstallerConnectionService");
    static inline const QString installerStatusServiceKey =
        QStringLiteral("FerroluneUpdateInstallerStatusService");
    static inline const QString publicKeyKey = QStringLiteral("FerroluneUpdatePublicEDKey");
    static inline const QString feedKey = QStringLiteral("FerroluneUpdateFeedURL");
    static inline const QString transportSecurityKey = QStringLiteral("NSAppTransportSecurity");
    static inline const QString localNetworkingKey = QStringLiteral("NSAllowsLocalNetworking");
    static inline const QString dataDirectoryKey = QStringLiteral("FerroluneDataDirectory");

    // Throws Failure when `info` has none of the accepted shapes.
    AppUpdateConfiguration(const QVariantMap& info, const std::optional<QString>& bundleIdentifier);

    // The shape of a build that has no update backend at all.
    static AppUpdateConfiguration disabledConfiguration() { return AppUpdateConfiguration(); }

    Mode mode() const { return m_mode; }
    std::optional<QUrl> feedURL() const { return m_feedURL; }

    bool operator==(const AppUpdateConfiguration&) const = default;

private:
    AppUpdateConfiguration() = default;

    Mode m_mode = Mode::disabled;
    std::optional<QUrl> m_feedURL;
};

} // namespace ferrolune
