#pragma once

#include "core/continuity/UserPreferences.h"
#include "core/sessions/workbuddy/LocalAgentConnection.h"
#include "hooksupport/Instant.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace ferrolune {

// What the settings window asks of the store.
// Its State is what the same views read of the workbench state (WorkbenchState::page).
class SettingsIntents
{
public:
    // What the settings window reads of the store: the data directory, the workbench reminder
    // preferences and the last connection check.
    struct State
    {
        QString dataDirectory;
        UserPreferences preferences;
        // workspace.json cannot be used: the reminder controls are off.
        std::optional<QString> preferencesStorageError;
        // Codex, then WorkBuddy, as the last check found them.
        QList<LocalAgentConnection> diagnostics;
        std::optional<Instant> checkedAt;

        friend bool operator==(const State&, const State&) = default;
    };

    // Checks Codex, then WorkBuddy, inspecting their installations now.
    virtual void runDiagnostics() = 0;
    // Saves the reminder preferences beside the current records (refused while storage fails).
    virtual void persistPreferences(const UserPreferences& preferences) = 0;
    // The desktop's handler for a file or web address; its refusal, nothing once it took it.
    virtual QCoro::Task<std::optional<QString>> openUrl(const QUrl& url) = 0;

protected:
    ~SettingsIntents() = default;
};

} // namespace ferrolune
