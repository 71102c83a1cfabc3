#pragma once

#include "core/sessions/harness/DeepSeekHarnessProjection.h"
#include "core/sessions/harness/DeepSeekHarnessRecords.h"

#include <QSet>
#include <QString>

namespace ferrolune {

// The files DeepSeek Harness keeps beside its sessions: one projection cache per session and the workspace
// file with the archived sessions, read and handed to DeepSeekHarnessRecords.
class DeepSeekHarnessCache
{
public:
    DeepSeekHarnessCache() = delete;

    // Throws when the file cannot be read or is no cache file at all.
    static DeepSeekHarnessProjection projection(const QString& file);
    // Empty when the file is missing, unreadable or not understood.
    static QSet<QString> archivedSessions(const QString& file);
    // ASCII letters, digits, "-" and "_", 1 to 256 of them.
    static bool validID(const QString& id) { return DeepSeekHarnessRecords::validID(id); }
};

} // namespace ferrolune
