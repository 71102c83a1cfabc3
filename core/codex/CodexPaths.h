#pragma once

#include <QString>

namespace ferrolune {

// Path forms the Codex probes compare.
class CodexPaths final
{
public:
    CodexPaths() = delete;

    // The path with its links resolved; a path that does not resolve (it does not exist) is only
    // standardized.
    static QString resolved(const QString& path);
    // "." and ".." pieces and doubled slashes folded, links left alone.
    static QString standardized(const QString& path);
};

} // namespace ferrolune
