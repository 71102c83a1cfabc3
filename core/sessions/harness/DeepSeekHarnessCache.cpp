/*
 * Reads either harness file within one size limit and passes its bytes to the decoders; a failed
 * projection read reaches the caller, a failed archive read gives an empty set.
 */
#include "core/sessions/harness/DeepSeekHarnessCache.h"

#include "core/sessions/common/LocalDirectoryFiles.h"

#include <QFileInfo>

namespace ferrolune {

std::optional<DeepSeekHarnessProjection> DeepSeekHarnessCache::projection(const QString& file)
{
    return decodeProjection(LocalDirectoryFiles::readFile(file, fileLimit, false));
}

QSet<QString> DeepSeekHarnessCache::archivedSessions(const QString& file)
{
    if (!QFileInfo::exists(file))
        return {};
    try {
        return decodeArchived(LocalDirectoryFiles::readFile(file, fileLimit, false));
    } catch (const std::exception&) {
        // Unreadable: as if nothing were archived.
        return {};
    }
}

} // namespace ferrolune
