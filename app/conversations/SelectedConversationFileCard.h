#pragma once

#include "core/conversations/ConversationFileConnection.h"

#include <QString>
#include <QVariantList>
#include <optional>

namespace ferrolune {

// What the selected-file card and its review sheet show, made from the store's state.
struct SelectedConversationFileCard
{
    // What the card is made from.
    struct Input
    {
        // Nothing when the store holds a connection of another kind.
        const ConversationFileConnection* connection = nullptr;
        bool operationRunning = false;
        bool importStorageBlocked = false;
        bool showingDemoData = false;
        bool hasImportedSessions = false;
    };

    bool following = false;
    QString statusTitle;
    // "amber" or "secondary": a colour of the theme.
    QString statusColor;
    QString sourceLine;
    QString statusDetail;
    QString emptyText;
    bool showsDemoNote = false;
    QString lastChecked;
    QString lastCheckedTip;
    QString lastSaved;
    QString lastSavedTip;
    bool offersPreviewAgain = false;
    bool primaryEnabled = false;
    bool offersCancelReading = false;
    bool hasSelectionError = false;
    QString selectionErrorTitle;
    QString selectionErrorFile;
    QString selectionErrorText;
    QString stillSelected;

    static SelectedConversationFileCard make(const Input& input);
    // Reader and archive failures say "snapshot"; the card speaks of saved conversations.
    static QString replacingSnapshot(const QString& text);
    // A time of day in the interface language; "None yet" without a date.
    static QString stampTime(std::optional<Instant> date);
    static QString stampTip(std::optional<Instant> date);
};

// The review sheet's content for one preview.
struct SelectedConversationFileReviewContent
{
    QString title;
    QString filename;
    QString countLine;
    // Up to two maps of "title" and "excerpt".
    QVariantList sessions;
    QString note;
    QString reconfirmationNote;
    QString previewError;
    QString confirmLabel;
    bool confirmEnabled = false;

    static SelectedConversationFileReviewContent make(const ConversationFilePreview& preview,
                                                      const std::optional<QString>& previewError,
                                                      bool operationRunning, bool importStorageBlocked);
};

} // namespace ferrolune
