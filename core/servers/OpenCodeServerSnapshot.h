#pragma once

#include "core/model/AgentSession.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <utility>

namespace ferrolune {

// The result of one successful read of the OpenCode server.
struct OpenCodeServerSnapshot
{
    // The listing the sessions were built from, kept so the next read may reuse it.
    struct Directory
    {
        // Uptime seconds at which it was read.
        double readAt = 0;
        // The server's own session id and the session built from its entry (phase unknown).
        QList<std::pair<QString, AgentSession>> rows;
        QSet<QString> sourceIDs;
    };

    QString version;
    QList<AgentSession> sessions;
    bool isVerifiedVersion = false;
    QUuid clientID;
    Directory directory;
    QSet<QString> unmatchedRunningIDs;
};

} // namespace ferrolune
