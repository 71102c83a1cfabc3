#pragma once

#include "core/model/AgentSession.h"
#include "core/sessions/common/LocalDirectorySnapshot.h"
#include "core/sessions/opencode/OpenCodeSessionFile.h"
#include "hooksupport/Instant.h"

#include <QString>

namespace ferrolune {

// The sessions OpenCode records: rows of its session tables, or one JSON file per session.
class OpenCodeSessionRecords
{
public:
    OpenCodeSessionRecords() = delete;

    // At most `sessionLimit` sessions of both session tables; private copies go under `copyRoot`.
    static LocalDirectorySnapshot openCodeDatabase(const QString& database, const QString& copyRoot,
                                                   int sessionLimit, Instant now);
    // The session of a session file's facts, as of `now`.
    static AgentSession openCodeJSON(const OpenCodeSessionFile& file, Instant now);
    // Throws LocalDirectoryError(invalidSessionMetadata) for a row no session can be made of.
    static AgentSession openCodeRow(const QString& id, const QString& title, const QString& directory,
                                    double updated, Instant now);
};

} // namespace ferrolune
