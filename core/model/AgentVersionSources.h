#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ferrolune {

// Where the installation scanner finds an agent and its version, without starting a program.
struct AgentVersionSources
{
    // An npm package and the platform packages npm installs beside it on Linux.
    struct Package
    {
        QString name;
        QStringList platforms;

        friend bool operator==(const Package&, const Package&) = default;
    };

    // The desktop ids of its application, in search order (versioned when it has no commands).
    QStringList desktopIds{};
    // The command names searched in the command directories.
    QStringList commands{};
    // Further command directories, relative to the home, searched after the standard ones.
    QStringList commandDirectories{};
    // The npm packages whose manifests give a command's version.
    QList<Package> packages{};
    // A directory under the home whose entries, named by version, a native command links to.
    QString nativeVersionsDirectory{};
    // The one npm package a command must come from to count; also looked for in npx's cache.
    QString requiredPackage{};
    // Found and versioned by the Codex installation resolver instead of the fields above.
    bool codexResolver = false;

    bool isEmpty() const { return desktopIds.isEmpty() && commands.isEmpty() && !codexResolver; }

    friend bool operator==(const AgentVersionSources&, const AgentVersionSources&) = default;
};

} // namespace ferrolune
