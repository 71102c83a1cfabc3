#pragma once

#include "core/codex/resources/AgentProcessMeasurement.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ferrolune {

// Measures the Codex command-line processes that the Codex desktop app started from inside its
// own bundle. On Linux there is no such app, so the standard probe finds nothing.
class CodexProcessResources final
{
public:
    CodexProcessResources() = delete;

    // Where the installation is looked for (CodexInstallation::detect).
    struct Probe
    {
        QString home;
        std::optional<QStringList> applicationDirectories;
        std::optional<QStringList> commandDirectories;

        // The current user's home and the default directories.
        static Probe standard();
    };

    // More processes than this on the machine and nothing is sampled.
    static constexpr std::size_t largestProcessCount = 99999;

    // One measurement per process of this user whose executable is the installation's program
    // and whose parent is the bundle's main executable; empty when anything is missing.
    static std::vector<AgentProcessMeasurement> sample(const Probe& probe = Probe::standard());

    // The application bundle that holds `executable`: the detected application when it does,
    // else the nearest enclosing folder named "*.app".
    static std::optional<QString> bundle(const QString& executable,
                                         const std::optional<QString>& application);
};

} // namespace ferrolune
