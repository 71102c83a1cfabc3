#pragma once

#include <QString>
#include <string>
#include <vector>

namespace ferrolune {

// What the application knows of one agent's official hook: where its configuration lies and how
// Ferrolune's entries are written there, what its organisation may manage, what its events prove,
// and what its card says. The relay's own facts are in AgentHookProviderTable.
struct AgentHookSupport
{
    // How Ferrolune's entries sit in the agent's configuration file.
    enum class Entry
    {
        grouped, // JSON: each event lists groups of {"hooks": [{"type": "command", …}]}
        flat,    // JSON with "version": 1: each event lists {"command": …} (Cursor)
        toml,    // TOML [[hooks]] tables (Kimi Code)
    };

    // What the active turn must hold before its waiting or end is notified.
    enum class NotificationEvidence
    {
        none,                // never notified
        running,             // its running event
        conversationAndTurn, // an end naming its conversation and turn
        sessionAndTurn,      // an end naming its session and turn
    };

    // Its configuration directory below the home, and the variable that moves it (empty: fixed).
    std::string directory{};
    std::string directoryVariable{};
    // Its configuration file in that directory.
    std::string configurationFile{};
    Entry entry = Entry::grouped;
    // A grouped hook's "async" and "timeout" (seconds; 0 leaves it out).
    bool async = true;
    int timeout = 2;
    // Its "Notification" event runs the relay only for the prompts Ferrolune reads.
    bool notificationMatcher = false;
    // What enabling it tells the user besides the plan, in English like the plan's other warnings.
    std::string enableWarning{};
    // Files (below "/") whose presence means its organisation manages its hooks, and a variable
    // whose value does the same.
    std::vector<std::string> managedFiles{};
    std::string managedVariable{};
    NotificationEvidence evidence = NotificationEvidence::none;
    // It never reports a running turn: any event of another turn moves it on.
    bool everyEventOpensTurn = false;
    // The capability text of its hook card, in the source language.
    QString capability{};

    friend bool operator==(const AgentHookSupport&, const AgentHookSupport&) = default;
};

} // namespace ferrolune
