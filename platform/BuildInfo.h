#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace ferrolune {

// The settings baked into the binary at build time, looked up by key the way
// the application reads them ("FerroluneDataDirectory", "FerroluneBuildProfile",
// "CFBundleShortVersionString", ...). An environment variable of the same name
// overrides a key, for development and tests.
class BuildInfo final
{
public:
    static std::optional<QVariant> value(const QString& key);

    // Every key, with environment overrides applied (an override is always a string).
    static QVariantMap values();
    static std::optional<QString> bundleIdentifier();

    static QString version();
    static QString buildProfile();

    // The data-directory override, when the build or the environment names one.
    static std::optional<QString> dataDirectoryOverride();
};

} // namespace ferrolune
