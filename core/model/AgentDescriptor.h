#pragma once

#include "core/model/AgentDataRoots.h"
#include "core/model/AgentKind.h"
#include "core/model/AgentProvider.h"
#include "core/model/AgentRegion.h"
#include "core/model/AgentVersionSources.h"
#include "core/model/ConversationImportFormat.h"
#include "hooksupport/AgentHookProvider.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace ferrolune {

// Everything the system knows about one agent of the catalog: what it is, where its data lies,
// how it is found and read, and what its connection offers.
struct AgentDescriptor
{
    // Which reader brings the agent's sessions in.
    enum class Reader
    {
        none,             // nothing is read: the agent can only be imported
        codex,            // the Codex connection (app server and archive)
        workBuddy,        // the WorkBuddy client and its archive
        sessionDirectory, // a session-directory reader over the data roots
    };

    // Where the agent's remaining quota or balance comes from.
    enum class Quota
    {
        none,
        codexAccount,   // the Codex connection's account usage
        accountUsage,   // the account usage controller, from the agent's own sign-in
        officialHook,   // the agent's official hook, once the user opts in
        harnessBalance, // the dsh service's balance, read on demand
    };

    // What reports the agent's live status besides its official hook.
    enum class LiveStatus
    {
        none,
        reader,         // its reader, while the connection is enabled
        openCodeServer, // the OpenCode local server controller
        harnessService, // the dsh service controller
    };

    AgentProvider provider{};
    // Where the agent is offered.
    AgentRegion region = AgentRegion::international;
    // Coding agent or chat assistant.
    AgentKind kind = AgentKind::developer;
    // The conversation formats it can import.
    QList<ConversationImportFormat> importFormats{};
    // Which reader reads its sessions; none means no automatic connection.
    Reader reader = Reader::none;
    // Where it keeps its data on this machine.
    AgentDataRoots dataRoots{};
    // The one-line capability text of its connection card, in the source language.
    QString capability{};
    // The feature names its own connection card lists (Codex, WorkBuddy), in the source language.
    QStringList cardFeatures{};
    // Where its installation and version are found.
    AgentVersionSources versionSources{};
    // The official hook it can relay, if any.
    std::optional<AgentHookProvider> hook{};
    // Where its quota comes from.
    Quota quota = Quota::none;
    // What reports its live status besides the hook.
    LiveStatus liveStatus = LiveStatus::none;

    const QString& id() const { return provider.rawValue(); }
    QString name() const { return provider.name(); }
    bool supportsConnection() const { return reader != Reader::none; }

    friend bool operator==(const AgentDescriptor&, const AgentDescriptor&) = default;
};

} // namespace ferrolune
