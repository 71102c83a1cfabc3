#pragma once

#include "core/sessions/harness/DeepSeekHarnessProjection.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace ferrolune {

// The records of the files DeepSeek Harness keeps beside its sessions, decoded from bytes
// already read. Both formats belong to the harness and change between its versions: what is
// not recognised carries no information rather than failing.
class DeepSeekHarnessRecords final
{
public:
    DeepSeekHarnessRecords() = delete;

    // What a session's projection cache file says; nothing when the bytes are no cache file.
    static std::optional<DeepSeekHarnessProjection> projection(const QByteArray& bytes);
    // The valid ids the workspace file lists as archived; none when the bytes are no workspace file.
    static QSet<QString> archivedSessions(const QByteArray& bytes);
    // ASCII letters, digits, "-" and "_", 1 to 256 of them.
    static bool validID(const QString& id);
};

} // namespace ferrolune
