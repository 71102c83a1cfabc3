#pragma once

#include "core/model/AgentDataRoots.h"
#include "core/model/AgentHookSupport.h"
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

    // Which family's session-directory reader reads it (Reader::sessionDirectory only).
    enum class SessionFamily
    {
        none,
        jsonl, // the JSONL session logs Claude Code's family writes
        kimi,
        deepSeekHarness,
        gemini,
        openCode,
        cursor,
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

    // Which connection card the connections page draws for it.
    enum class Card
    {
        standard,
        harness,          // its directory and the dsh service, each with its own status
        applicationEntry, // only its installation and an open button for its desktop application
    };

    // What the open button of its connection card opens.
    enum class Opening
    {
        none,
        codexApplication,     // the Codex desktop application
        kimiCodeConsole,      // the Kimi Code console in the browser
        workBuddyApplication, // the WorkBuddy desktop application
    };

    // Where its sessions' sources are opened.
    enum class SourceApplication
    {
        codex,      // the Codex desktop application, by link where it handles them
        harnessWeb, // the dsh service's web page, found there by title
        doubaoWork, // the Doubao Work desktop application
        workBuddy,  // the WorkBuddy desktop application, found there by title
    };

    AgentProvider provider{};
    // Its display name; one in the source language (Chinese) follows the interface language.
    QString displayName{};
    // Its place in AgentProvider::allCases(), the order lists of agents follow.
    int order = -1;
    // Where the agent is offered.
    AgentRegion region = AgentRegion::international;
    // Coding agent or chat assistant.
    AgentKind kind = AgentKind::developer;
    // The conversation formats it can import.
    QList<ConversationImportFormat> importFormats{};
    // Which reader reads its sessions; none means no automatic connection.
    Reader reader = Reader::none;
    // The session-directory reader family that reads it.
    SessionFamily sessionFamily = SessionFamily::none;
    // Its place among the session-directory agents (AgentIntegration::directoryProviders()).
    int directoryOrder = -1;
    // Where it keeps its data on this machine.
    AgentDataRoots dataRoots{};
    // The one-line capability text of its connection card, in the source language.
    QString capability{};
    // The feature names its own connection card lists (Codex, WorkBuddy), in the source language.
    QStringList cardFeatures{};
    // Where its installation and version are found.
    AgentVersionSources versionSources{};
    // The official hook it can relay, if any, and how Ferrolune connects and reads it.
    std::optional<AgentHookProvider> hook{};
    AgentHookSupport hookSupport{};
    // Where its quota comes from.
    Quota quota = Quota::none;
    // What reports its live status besides the hook.
    LiveStatus liveStatus = LiveStatus::none;
    // Its account quota is switched with its session directory and keeps it connected without it.
    bool quotaFollowsDirectory = false;
    // The connection card it gets.
    Card card = Card::standard;
    // What its connection card's open button opens.
    Opening opening = Opening::none;
    // Where its sessions' sources open.
    SourceApplication sourceApplication = SourceApplication::codex;
    // The explanation line of its connection card, in the source language ({0} is its name).
    QString explanation{};
    // The capability line and explanation said instead where this build reads no account
    // usage for it (AgentIntegration::readsAccountUsage); empty where the texts above promise none.
    QString capabilityWithoutQuota{};
    QString explanationWithoutQuota{};
    // Further names the connections page's search finds it by, without spaces, in lower case.
    QString searchAlias{};

    const QString& id() const { return provider.rawValue(); }
    QString name() const { return provider.name(); }
    bool supportsConnection() const { return reader != Reader::none; }

    friend bool operator==(const AgentDescriptor&, const AgentDescriptor&) = default;
};

} // namespace ferrolune
