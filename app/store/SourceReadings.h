#pragma once

#include "core/codex/CodexModelConfiguration.h"
#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/codex/ipc/CodexRuntimeHealth.h"
#include "core/codex/resources/AgentResourceSnapshot.h"
#include "core/model/AgentSession.h"
#include "core/sessions/workbuddy/WorkBuddyActivitySnapshot.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>

namespace ferrolune {

// What the sources behind the merge have read, as SessionSources hands it to the parts that
// show it (the panel feed, the connection cards): they read this value, never the sources.
struct SourceReadings
{
    // The Codex overview connection and its cached overview.
    struct Codex
    {
        bool enabled = false;
        bool connected = false;
        bool refreshing = false;
        int sessionCount = 0;
        std::optional<Instant> lastReadAt;
        std::optional<QString> error;
        std::optional<QString> issueCode;
    };

    // The Codex live activity: session logs, the desktop client's follow, the process sample.
    struct CodexLive
    {
        QHash<QString, CodexActivitySnapshot> activities;
        QHash<QString, CodexModelConfiguration> modelConfigurations;
        std::optional<AgentResourceSnapshot> resources;
        QHash<QString, CodexActivitySnapshot> runtimeActivities;
        CodexRuntimeHealth runtimeHealth = CodexRuntimeHealth::stopped;
        QStringList runtimeIDs;
        std::optional<QString> runtimeIssue;
    };

    // The WorkBuddy archive and its live activity.
    struct WorkBuddy
    {
        bool enabled = false;
        int sessionCount = 0;
        std::optional<Instant> lastReadAt;
        QHash<QString, WorkBuddyActivitySnapshot> activities;
    };

    Codex codex;
    CodexLive codexLive;
    WorkBuddy workBuddy;
    // The sessions of the imported conversation files.
    QList<AgentSession> importedSessions;
};

} // namespace ferrolune
