/*
 * A plain value that the archive reader returns only once the whole text is accepted, with
 * schemaVersion 1 required.
 */
#pragma once

#include "core/model/AgentSession.h"

#include <QList>
#include <cstdint>

namespace ferrolune {

// The content of imported-conversations.json.
struct ImportedSessionArchive
{
    std::int64_t schemaVersion = 1;
    QList<AgentSession> sessions;
    bool showingDemoData = true;

    friend bool operator==(const ImportedSessionArchive&, const ImportedSessionArchive&) = default;
};

} // namespace ferrolune
