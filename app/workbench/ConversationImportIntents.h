#pragma once

#include "core/conversations/ConversationFileConnection.h"
#include "core/conversations/ImportedConversationBatch.h"
#include "core/model/ConversationImportFormat.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the conversation import on the connections page and the followed conversation file's
// card ask of the store.
// Its State is what the same views read of the workbench state (WorkbenchState::page).
class ConversationImportIntents
{
public:
    // The followed conversation file as its card and review sheet show it: what the connection
    // holds and what the store lets it do now.
    struct State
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
        static State of(const ConversationFileConnection& connection);

        friend bool operator==(const State&, const State&) = default;
    };

    // A connections page came into view. The workbench and the settings each host one over the
    // same import, so it stays until the last of them leaves.
    virtual void enterConnections() = 0;
    // A page that entered went away; once none is left, the running file operation and an
    // unconfirmed preview are dropped.
    virtual void leaveConnections() = 0;
    // Hands a chosen log file, by its file URL ("file:///…"), to the followed conversation
    // file's connection.
    virtual void selectConversationFile(const QString& url, ConversationImportFormat format) = 0;
    // Saves a reviewed batch and shows it; the failure text, nothing once saved.
    virtual std::optional<QString> importConversations(const ImportedConversationBatch& batch) = 0;
    // The followed file's card: each starts one operation on the file, or none while one runs.
    virtual void refreshConversationFile() = 0;
    virtual void previewConversationFileAgain() = 0;
    virtual void confirmConversationFile() = 0;
    // Drops a running read, then the preview.
    virtual void cancelConversationFileReading() = 0;
    // Stops following the file; what was saved stays.
    virtual void disconnectConversationFile() = 0;

protected:
    ~ConversationImportIntents() = default;
};

} // namespace ferrolune
