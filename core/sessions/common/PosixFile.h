#pragma once

#include <QString>
#include <optional>

namespace ferrolune {

// The few path checks the session readers share. Paths become bytes through nativePath().
class PosixFile
{
public:
    PosixFile() = delete;

    // Something is there, a dangling link included.
    static bool exists(const QString& path);
    // The path with every link resolved, when it can be resolved.
    static std::optional<QString> resolved(const QString& path);
    // True when the standardized path would differ once its links are resolved.
    static bool passesThroughLink(const QString& path);
};

} // namespace ferrolune
