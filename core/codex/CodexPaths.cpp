/*
 * Gives paths a form that can be compared as text.
 */
#include "core/codex/CodexPaths.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace ferrolune {

QString CodexPaths::resolved(const QString& path)
{
    // With a null buffer realpath allocates the result, which must be freed here.
    char* resolvedPath = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (resolvedPath == nullptr)
        return standardized(path);
    const QString result = QFile::decodeName(resolvedPath);
    std::free(resolvedPath);
    return result;
}

QString CodexPaths::standardized(const QString& path)
{
    // Works on the text alone: "/a/link/../b" becomes "/a/b" wherever the link points.
    return QDir::cleanPath(path);
}

} // namespace ferrolune
