#pragma once

#include "core/continuity/UserPreferences.h"

#include <QUrl>

namespace ferrolune {

// What the settings window asks of the store.
class SettingsIntents
{
public:
    // Checks Codex, then WorkBuddy, inspecting their installations now.
    virtual void runDiagnostics() = 0;
    // Saves the reminder preferences beside the current records (refused while storage fails).
    virtual void persistPreferences(const UserPreferences& preferences) = 0;
    // The desktop's handler for a file or web address; false when none took it.
    virtual bool openUrl(const QUrl& url) = 0;

protected:
    ~SettingsIntents() = default;
};

} // namespace ferrolune
