#pragma once

#include "core/sessions/harness/DeepSeekHarnessProjection.h"
#include "core/sessions/harness/DeepSeekHarnessRecords.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace ferrolune {

// The files DeepSeek Harness keeps beside its sessions: one projection cache per session and the workspace
// file with the archived sessions, read and handed to DeepSeekHarnessRecords.
class DeepSeekHarnessCache
{
public:
    DeepSeekHarnessCache() = delete;

    // The most either file may hold.
    static constexpr qint64 fileLimit = 1'048'576;

    // Throws when the file cannot be read; nothing when it is no cache file at all.
    static std::optional<DeepSeekHarnessProjection> projection(const QString& file);
    // The projection of a cache file's bytes; nothing when they are no cache file.
    static std::optional<DeepSeekHarnessProjection> decodeProjection(const QByteArray& bytes)
    {
        return DeepSeekHarnessRecords::projection(bytes);
    }
    // Empty when the file is missing, unreadable or not understood.
    static QSet<QString> archivedSessions(const QString& file);
    // The archived sessions a workspace file's bytes name.
    static QSet<QString> decodeArchived(const QByteArray& bytes)
    {
        return DeepSeekHarnessRecords::archivedSessions(bytes);
    }
    // ASCII letters, digits, "-" and "_", 1 to 256 of them.
    static bool validID(const QString& id) { return DeepSeekHarnessRecords::validID(id); }
};

} // namespace ferrolune
