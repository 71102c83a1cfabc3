#pragma once

#include "core/model/AgentProvider.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// Where the session readers look for one user: each agent's data roots below the home's real
// path, and where private copies of live databases go. Never checks the disk beyond the home.
class LocalDirectoryRoots
{
public:
    using Environment = QHash<QString, QString>;

    // `home` is resolved to its real path once, so that a linked /home does not make every
    // default root look unsafe; the link rule then applies below it.
    LocalDirectoryRoots(const QString& home, Environment environment);

    const QString& home() const { return m_home; }
    const Environment& environment() const { return m_environment; }

    QStringList dataRoots(const AgentProvider& provider) const;
    // The database OPENCODE_DB names; throws LocalDirectoryError(unsupportedDatabaseLocation)
    // for an unusable value.
    std::optional<QString> openCodeDatabaseOverride() const;
    // $XDG_CACHE_HOME/Ferrolune, default ~/.cache/Ferrolune.
    QString databaseCopyRoot() const;

private:
    QString underRealHome(const QString& path) const;

    QString m_home;
    // The home as given, when it differs from its real path.
    QString m_givenHome;
    Environment m_environment;
};

} // namespace ferrolune
