/*
 * Turns the store's import state into what QML shows of the conversation file, and sends user
 * actions back as intents on the store. The actions set no members here; redraw replaces card,
 * review and key together and then emits changed once. Without a store, redraw shows the default
 * state and the actions do nothing.
 */
#include "app/conversations/SelectedConversationFileModel.h"

#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

SelectedConversationFileModel::SelectedConversationFileModel(QObject* parent) : QObject(parent)
{
    // The card and review hold finished strings, so a new language needs a full rebuild, not just
    // a notification.
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &SelectedConversationFileModel::redraw);
    redraw();
}

void SelectedConversationFileModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, parts<&pageState<ConversationImportIntents>>,
                     &SelectedConversationFileModel::redraw))
        return;
    Q_EMIT storeChanged();
    redraw();
}

bool SelectedConversationFileModel::running() const
{
    return m_card.running;
}

void SelectedConversationFileModel::redraw()
{
    const ConversationImportIntents::State file =
        m_store ? m_store->state().page<ConversationImportIntents>() : ConversationImportIntents::State();
    m_card = SelectedConversationFileCard::make(file);
    // Key and review are reset first, so neither outlives a preview that has gone.
    m_reviewKey.clear();
    m_review = {};
    if (file.preview) {
        m_review = SelectedConversationFileReviewContent::make(
            *file.preview, file.previewError, file.operationRunning, file.importStorageBlocked);
        // Taken from the preview's id, so redraws of the same preview keep the same key.
        m_reviewKey = file.preview->id.toString(QUuid::WithoutBraces);
    }
    Q_EMIT changed();
}

void SelectedConversationFileModel::refresh()
{
    if (m_store)
        m_store->conversationImport().refreshConversationFile();
}

void SelectedConversationFileModel::previewAgain()
{
    if (m_store)
        m_store->conversationImport().previewConversationFileAgain();
}

void SelectedConversationFileModel::disconnectFile()
{
    if (m_store)
        m_store->conversationImport().disconnectConversationFile();
}

void SelectedConversationFileModel::cancelReading()
{
    if (m_store)
        m_store->conversationImport().cancelConversationFileReading();
}

void SelectedConversationFileModel::confirm()
{
    if (m_store)
        m_store->conversationImport().confirmConversationFile();
}

} // namespace ferrolune
