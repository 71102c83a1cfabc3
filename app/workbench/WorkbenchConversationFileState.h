#pragma once

#include "core/conversations/ConversationFileConnection.h"

#include <QString>
#include <optional>

namespace ferrolune {

// The followed conversation file as its card and review sheet show it: what the connection
// holds and what the store lets it do now.
struct WorkbenchConversationFileState
{
    // The followed file's name and format; nothing while no file is followed.
    std::optional<QString> filename;
    std::optional<ConversationImportFormat> format;
    ConversationFileConnectionStatus status;
    bool hasDisconnected = false;
    bool canRefresh = false;
    std::optional<Instant> lastCheckedAt;
    std::optional<Instant> lastSavedAt;
    std::optional<QString> selectionError;
    std::optional<QString> selectionErrorFilename;
    bool selectionErrorIsReconfirmation = false;
    // Waits for the user's confirmation.
    std::optional<ConversationFilePreview> preview;
    std::optional<QString> previewError;
    bool operationRunning = false;
    bool importStorageBlocked = false;
    bool showingDemoData = false;
    bool hasImportedSessions = false;

    // What `connection` holds; the store's flags stay at their defaults.
    static WorkbenchConversationFileState of(const ConversationFileConnection& connection);

    friend bool operator==(const WorkbenchConversationFileState&,
                           const WorkbenchConversationFileState&) = default;
};

} // namespace ferrolune
