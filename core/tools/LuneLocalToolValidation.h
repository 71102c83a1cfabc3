#pragma once

#include <QString>

namespace ferrolune {

// Checks the local tools apply to paths before they act on them.
class LuneLocalToolValidation final
{
public:
    LuneLocalToolValidation() = delete;

    // True only for an absolute path without NUL, at most 4096 UTF-8 bytes, that names an
    // existing directory.
    static bool directoryExists(const QString& path);
};

} // namespace ferrolune
