/*
 * Checks paths against the file system through lstat and realpath, converting each to bytes and
 * realpath's answer back to text.
 */
#include "core/sessions/common/PosixFile.h"

#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/NativePath.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace ferrolune {

bool PosixFile::exists(const QString& path)
{
    struct stat status
    {};
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

std::optional<QString> PosixFile::resolved(const QString& path)
{
    // realpath allocates its answer when given no buffer, so free must release it.
    std::unique_ptr<char, decltype(&std::free)> result(::realpath(nativePath(path).constData(), nullptr),
                                                       &std::free);
    if (!result)
        return std::nullopt;
    return ProjectWorkspace::standardizedPath(pathFromNative(result.get()));
}

bool PosixFile::passesThroughLink(const QString& path)
{
    // Both sides go through standardizedPath; a path that cannot be resolved gives false.
    const QString standardized = ProjectWorkspace::standardizedPath(path);
    const auto real = resolved(standardized);
    return real && *real != standardized;
}

} // namespace ferrolune
