#include "core/sessions/harness/DeepSeekHarnessCache.h"

#include "core/sessions/common/LocalDirectoryFiles.h"

#include <QFileInfo>

namespace ferrolune {

namespace {

constexpr qint64 fileLimit = 1'048'576;

} // namespace

DeepSeekHarnessProjection DeepSeekHarnessCache::projection(const QString& file)
{
    return DeepSeekHarnessRecords::projection(LocalDirectoryFiles::readFile(file, fileLimit, false));
}

QSet<QString> DeepSeekHarnessCache::archivedSessions(const QString& file)
{
    if (!QFileInfo::exists(file))
        return {};
    try {
        return DeepSeekHarnessRecords::archivedSessions(
            LocalDirectoryFiles::readFile(file, fileLimit, false));
    } catch (const std::exception&) {
        // Unreadable or not understood: as if nothing were archived.
        return {};
    }
}

} // namespace ferrolune
