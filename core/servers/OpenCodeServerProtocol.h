#pragma once

#include <QString>
#include <array>
#include <optional>

namespace ferrolune {

// The two dialects of the OpenCode server's HTTP interface and the paths and names of each.
enum class OpenCodeServerProtocol
{
    v1,
    v2,
};

// What differs between the dialects.
struct OpenCodeServerDialect
{
    QString rawValue;
    QString verifiedVersion;
    int majorVersion = 0;
    QString informationPath;
    bool requiresHealthy = false;
    QString statusPath;
    // Key of the status map inside the reply; empty for the reply itself.
    QString statusKey;
    QString runningType;
    std::array<QString, 3> knownStatusTypes;
    QString listingPath;
    QString listingKey;
    // Key of the object holding "directory"; empty for the entry itself.
    QString directoryParent;

    static const OpenCodeServerDialect& of(OpenCodeServerProtocol protocol);
    // The three numbers of a version text, or nothing.
    static std::optional<std::array<int, 3>> parse(const QString& version);
    bool accepts(const QString& version) const;
    bool isVerified(const QString& version) const { return version == verifiedVersion; }
    bool knowsStatus(const QString& type) const;
};

inline constexpr std::array<OpenCodeServerProtocol, 2> openCodeServerProtocols{OpenCodeServerProtocol::v1,
                                                                               OpenCodeServerProtocol::v2};

} // namespace ferrolune
