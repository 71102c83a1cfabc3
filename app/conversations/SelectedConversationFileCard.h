/*
 * Carries ready-made texts and switches to QML in two plain value types, one for the file card and
 * one for the sheet that reviews a preview. Each is built in one go by its static make from import
 * state, holds no pointer back to the store, and compares by value. SelectedConversationFileModel
 * makes a new card on every redraw but a review only while a preview exists, so a
 * default-constructed review stands for no preview.
 */
#pragma once

#include "app/conversations/SelectedConversationFileSession.h"
#include "app/workbench/ConversationImportIntents.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace ferrolune {

// What the selected-file card and its review sheet show, made from the store's state.
struct SelectedConversationFileCard
{
    // Q_GADGET gives the struct a meta-object without making it a QObject: it can be copied freely
    // but cannot signal changes, so the owner replaces the whole card and announces that. Each
    // MEMBER names a field below, so a renamed field needs its property line changed too.
    Q_GADGET
    QML_VALUE_TYPE(selectedConversationFileCard)
    Q_PROPERTY(bool following MEMBER following)
    Q_PROPERTY(bool running MEMBER running)
    Q_PROPERTY(QString statusTitle MEMBER statusTitle)
    Q_PROPERTY(QString statusColor MEMBER statusColor)
    Q_PROPERTY(QString sourceLine MEMBER sourceLine)
    Q_PROPERTY(QString statusDetail MEMBER statusDetail)
    Q_PROPERTY(QString emptyText MEMBER emptyText)
    Q_PROPERTY(bool showsDemoNote MEMBER showsDemoNote)
    Q_PROPERTY(QString lastChecked MEMBER lastChecked)
    Q_PROPERTY(QString lastCheckedTip MEMBER lastCheckedTip)
    Q_PROPERTY(QString lastSaved MEMBER lastSaved)
    Q_PROPERTY(QString lastSavedTip MEMBER lastSavedTip)
    Q_PROPERTY(bool offersPreviewAgain MEMBER offersPreviewAgain)
    Q_PROPERTY(bool primaryEnabled MEMBER primaryEnabled)
    Q_PROPERTY(bool offersCancelReading MEMBER offersCancelReading)
    Q_PROPERTY(bool hasSelectionError MEMBER hasSelectionError)
    Q_PROPERTY(QString selectionErrorTitle MEMBER selectionErrorTitle)
    Q_PROPERTY(QString selectionErrorFile MEMBER selectionErrorFile)
    Q_PROPERTY(QString selectionErrorText MEMBER selectionErrorText)
    Q_PROPERTY(QString stillSelected MEMBER stillSelected)

public:
    bool following = false;
    // A file operation is running.
    bool running = false;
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
    // Off by default, so a card that nobody filled in does not enable the primary action.
    bool primaryEnabled = false;
    bool offersCancelReading = false;
    bool hasSelectionError = false;
    QString selectionErrorTitle;
    QString selectionErrorFile;
    QString selectionErrorText;
    QString stillSelected;

    // Works from the whole state and returns a fresh card, so nothing carries over from the one
    // before. The model also passes a default-constructed State when it has no store.
    static SelectedConversationFileCard make(const ConversationImportIntents::State& file);
    // Reader and archive failures say "snapshot"; the card speaks of saved conversations.
    static QString replacingSnapshot(const QString& text);
    // A time of day in the interface language; "None yet" without a date.
    static QString stampTime(std::optional<Instant> date);
    // Takes an optional like stampTime, so a missing date is normal input here too.
    static QString stampTip(std::optional<Instant> date);

    friend bool operator==(const SelectedConversationFileCard&,
                           const SelectedConversationFileCard&) = default;
};

// The review sheet's content for one preview.
struct SelectedConversationFileReviewContent
{
    Q_GADGET
    QML_VALUE_TYPE(selectedConversationFileReview)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString filename MEMBER filename)
    Q_PROPERTY(QString countLine MEMBER countLine)
    Q_PROPERTY(QList<SelectedConversationFileSession> sessions MEMBER sessions)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(QString reconfirmationNote MEMBER reconfirmationNote)
    Q_PROPERTY(QString previewError MEMBER previewError)
    Q_PROPERTY(QString confirmLabel MEMBER confirmLabel)
    Q_PROPERTY(bool confirmEnabled MEMBER confirmEnabled)

public:
    QString title;
    QString filename;
    QString countLine;
    // Up to two.
    QList<SelectedConversationFileSession> sessions;
    QString note;
    QString reconfirmationNote;
    // make receives the error as an optional, but this is a plain string, since QML does not read
    // std::optional.
    QString previewError;
    QString confirmLabel;
    // Stays false in the empty review that the model holds without a preview.
    bool confirmEnabled = false;

    // The model passes the error and both flags from the same State as the preview, so the whole
    // sheet describes one moment.
    static SelectedConversationFileReviewContent make(const ConversationFilePreview& preview,
                                                      const std::optional<QString>& previewError,
                                                      bool operationRunning, bool importStorageBlocked);

    // Being defaulted, this relies on operator== of SelectedConversationFileSession for the list.
    friend bool operator==(const SelectedConversationFileReviewContent&,
                           const SelectedConversationFileReviewContent&) = default;
};

} // namespace ferrolune
