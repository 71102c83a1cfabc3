#include "app/conversations/SelectedConversationFileModel.h"

#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using Operation = ConversationFiles::FileOperation;

SelectedConversationFileModel::SelectedConversationFileModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &SelectedConversationFileModel::redraw);
    redraw();
}

void SelectedConversationFileModel::setStore(FerroluneStore* store)
{
    if (m_store == store)
        return;
    if (m_store) {
        m_store->conversationFiles()->disconnect(this);
        m_store->sessionSources()->disconnect(this);
    }
    m_store = store;
    if (m_store) {
        ConversationFiles* files = m_store->conversationFiles();
        for (const auto signal :
             {&ConversationFiles::fileConnectionChanged, &ConversationFiles::fileOperationRunningChanged,
              &ConversationFiles::importStorageErrorChanged})
            connect(files, signal, this, &SelectedConversationFileModel::redraw);
        connect(m_store->sessionSources(), &SessionSources::showingDemoDataChanged, this,
                &SelectedConversationFileModel::redraw);
    }
    Q_EMIT storeChanged();
    redraw();
}

bool SelectedConversationFileModel::running() const
{
    return m_card.running;
}

void SelectedConversationFileModel::redraw()
{
    SelectedConversationFileCard::Input input;
    const ConversationFiles* files = m_store ? m_store->conversationFiles() : nullptr;
    if (files) {
        input.connection = dynamic_cast<const ConversationFileConnection*>(&files->fileConnection());
        input.operationRunning = files->fileOperationRunning();
        input.importStorageBlocked = files->importStorageError().has_value();
        input.showingDemoData = m_store->sessionSources()->showingDemoData();
        input.hasImportedSessions = !files->importedSessions().isEmpty();
    }
    draw(input);
}

void SelectedConversationFileModel::draw(const SelectedConversationFileCard::Input& input)
{
    m_card = SelectedConversationFileCard::make(input);
    m_reviewKey.clear();
    m_review = {};
    if (input.connection && input.connection->preview()) {
        const ConversationFilePreview& preview = *input.connection->preview();
        m_review = SelectedConversationFileReviewContent::make(
            preview, input.connection->previewError(), input.operationRunning, input.importStorageBlocked);
        m_reviewKey = preview.id.toString(QUuid::WithoutBraces);
    }
    Q_EMIT changed();
}

void SelectedConversationFileModel::refresh()
{
    if (m_store)
        m_store->conversationFiles()->runFileOperation(Operation::of(Operation::Kind::refresh));
}

void SelectedConversationFileModel::previewAgain()
{
    if (m_store)
        m_store->conversationFiles()->runFileOperation(Operation::of(Operation::Kind::previewAgain));
}

void SelectedConversationFileModel::disconnectFile()
{
    // The store cancels the running read, disconnects and tells the user.
    if (m_store)
        m_store->conversationFiles()->disconnectFile();
}

void SelectedConversationFileModel::cancelReading()
{
    if (m_store)
        m_store->conversationFiles()->cancelFilePreview();
}

void SelectedConversationFileModel::confirm()
{
    if (m_store)
        m_store->conversationFiles()->runFileOperation(Operation::of(Operation::Kind::confirm));
}

} // namespace ferrolune
