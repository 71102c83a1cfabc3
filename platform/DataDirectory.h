#pragma once

#include <QString>

namespace ferrolune {

// Where Ferrolune keeps its own files: the build's or the environment's
// "FerroluneDataDirectory" when given, otherwise $XDG_DATA_HOME/Ferrolune
// (~/.local/share/Ferrolune). Resolved once per process to its real path, so a
// home reached through a system-made link (/home -> /var/home) is followed
// here, and only links at or below the data directory are refused later.
class DataDirectory final
{
public:
    // The resolved directory, computed on first use and then fixed.
    static QString path();

    // The path before links are resolved; exposed for tests.
    static QString configuredPath();

    // The real path of `path`: links resolved in the longest existing prefix,
    // the remaining (not yet created) components appended unchanged.
    static QString resolveExistingPrefix(const QString& path);
};

} // namespace ferrolune
