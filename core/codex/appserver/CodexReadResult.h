#pragma once

#include "core/codex/CodexModelConfiguration.h"
#include "core/model/AgentSession.h"
#include "core/model/UsageSnapshot.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// What one overview read of Codex brought: threads as sessions, their models and log files, and
// the account's quota.
struct CodexReadResult
{
    bool sessionsRead = true;
    bool usageRead = true;
    QList<AgentSession> sessions;
    // By session id.
    QHash<QString, CodexModelConfiguration> modelConfigurations;
    // The session log of a session, by session id; absolute paths.
    QHash<QString, QString> activityFiles;
    std::optional<UsageSnapshot> usage;
    Instant readAt = 0;
    // The user message of a failed rate-limit read.
    std::optional<QString> usageError;
    bool hasMoreThreads = false;
    std::optional<QString> quotaAccountKey;
    std::optional<QString> accountKey;

    friend bool operator==(const CodexReadResult&, const CodexReadResult&) = default;
};

} // namespace ferrolune
