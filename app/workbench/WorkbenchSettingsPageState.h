#pragma once

#include "core/continuity/UserPreferences.h"
#include "core/sessions/workbuddy/LocalAgentConnection.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// What the settings window reads of the store: the data directory, the workbench reminder
// preferences and the last connection check.
struct WorkbenchSettingsPageState
{
    QString dataDirectory;
    UserPreferences preferences;
    // workspace.json cannot be used: the reminder controls are off.
    std::optional<QString> preferencesStorageError;
    // Codex, then WorkBuddy, as the last check found them.
    QList<LocalAgentConnection> diagnostics;
    std::optional<Instant> checkedAt;

    friend bool operator==(const WorkbenchSettingsPageState&, const WorkbenchSettingsPageState&) = default;
};

} // namespace ferrolune
