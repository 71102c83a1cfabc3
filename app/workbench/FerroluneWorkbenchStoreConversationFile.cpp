// The conversation import's part of the adapter: the followed file's card and the import that
// the connections pages share.
#include "app/store/FerroluneStore.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

using Operation = ConversationFiles::FileOperation;

WorkbenchConversationFileState FerroluneWorkbenchStore::conversationFileState() const
{
    const ConversationFiles& files = *m_store.conversationFiles();
    // The card reads only the application's own kind of connection.
    const auto* connection = dynamic_cast<const ConversationFileConnection*>(&files.fileConnection());
    // The cast works on a pointer, so a connection of another kind gives null and a default card
    // instead of an exception.
    WorkbenchConversationFileState state =
        connection ? WorkbenchConversationFileState::of(*connection) : WorkbenchConversationFileState();
    // These fields belong to the store and not to the connection. They are set after the card is
    // made, so they also hold when the card is only the default one.
    state.operationRunning = files.fileOperationRunning();
    state.importStorageBlocked = files.importStorageError().has_value();
    state.showingDemoData = m_store.sessionSources()->showingDemoData();
    state.hasImportedSessions = !files.importedSessions().isEmpty();
    return state;
}

// Each page that shows the import must pair this call with leaveConnections(). The count is not
// part of the published state, so no Publishing guard is needed.
void FerroluneWorkbenchStore::enterConnections()
{
    ++m_connectionsHosts;
}

void FerroluneWorkbenchStore::leaveConnections()
{
    const Publishing publishing(*this);
    // A page that never entered leaves nothing behind; another page's import stays.
    m_connectionsHosts = std::max(0, m_connectionsHosts - 1);
    // With two pages open the count is 2. The first to leave brings it to 1 and stops here, so the
    // other page's work goes on; the second brings it to 0 and cancels what is running.
    if (m_connectionsHosts > 0)
        return;
    ConversationFiles& files = *m_store.conversationFiles();
    files.cancelFileOperation();
    files.cancelFilePreview();
}

void FerroluneWorkbenchStore::selectConversationFile(const QString& path, ConversationImportFormat format)
{
    const Publishing publishing(*this);
    // No outcome is returned. Progress and result reach the page through the file signals that
    // followConnections() listens to.
    m_store.conversationFiles()->runFileOperation(Operation::select(path, format));
}

// Nothing returned means success; otherwise the text is ready to be shown to the user.
std::optional<QString> FerroluneWorkbenchStore::importConversations(const ImportedConversationBatch& batch)
{
    const Publishing publishing(*this);
    ConversationFiles& files = *m_store.conversationFiles();
    // Checked before anything is written. It is the same condition that conversationFileState()
    // reports as importStorageBlocked.
    if (files.importStorageError())
        return LuneL(u"当前无法保存导入记录。请先处理本机存储问题，现有记录会保留。"_s);
    // Handlers are tried in order, so the repository's own error comes first to keep its specific
    // message; other standard exceptions get the general text.
    try {
        files.importConversations(batch, true);
    } catch (const ImportedSessionRepositoryError& error) {
        return error.message();
    } catch (const std::exception&) {
        return LuneL(u"保存失败，现有记录已保留。请检查本机存储后重试。"_s);
    }
    return std::nullopt;
}

void FerroluneWorkbenchStore::refreshConversationFile()
{
    const Publishing publishing(*this);
    m_store.conversationFiles()->runFileOperation(Operation::of(Operation::Kind::refresh));
}

void FerroluneWorkbenchStore::previewConversationFileAgain()
{
    const Publishing publishing(*this);
    m_store.conversationFiles()->runFileOperation(Operation::of(Operation::Kind::previewAgain));
}

void FerroluneWorkbenchStore::confirmConversationFile()
{
    const Publishing publishing(*this);
    m_store.conversationFiles()->runFileOperation(Operation::of(Operation::Kind::confirm));
}

// Cancels only the preview. Unlike the last page leaving, it does not call cancelFileOperation().
void FerroluneWorkbenchStore::cancelConversationFileReading()
{
    const Publishing publishing(*this);
    m_store.conversationFiles()->cancelFilePreview();
}

void FerroluneWorkbenchStore::disconnectConversationFile()
{
    const Publishing publishing(*this);
    // The store cancels the running read, disconnects and tells the user.
    m_store.conversationFiles()->disconnectFile();
}

} // namespace ferrolune
