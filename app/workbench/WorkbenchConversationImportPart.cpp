/*
 * Shows the followed conversation file and passes the page's requests to ConversationFiles.
 * Selecting, refreshing, previewing again and confirming all go through runFileOperation and
 * return nothing, so their outcome is seen in the state that build() reads. Importing a batch
 * instead answers its caller directly with an error text. The part's own state is a count of the
 * connection hosts on show, which decides when leaving cancels unfinished work.
 */
#include "app/workbench/WorkbenchConversationImportPart.h"

#include "app/store/FerroluneStore.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

using Operation = ConversationFiles::FileOperation;

void WorkbenchConversationImportPart::build(WorkbenchState& built) const
{
    const ConversationFiles& files = *store().conversationFiles();
    // The card reads only the application's own kind of connection.
    const auto* connection = dynamic_cast<const ConversationFileConnection*>(&files.fileConnection());
    // The assignment below replaces the whole state, so the store's flags must be set after it.
    // For another kind of connection the cast gives null, and the file fields keep their defaults
    // while the flags are still filled in.
    ConversationImportIntents::State& state = built.page<ConversationImportIntents>();
    state =
        connection ? ConversationImportIntents::State::of(*connection) : ConversationImportIntents::State();
    state.operationRunning = files.fileOperationRunning();
    state.importStorageBlocked = files.importStorageError().has_value();
    state.showingDemoData = store().sessionSources()->showingDemoData();
    state.hasImportedSessions = !files.importedSessions().isEmpty();
}

void WorkbenchConversationImportPart::enterConnections()
{
    // Pairs with leaveConnections. No Publishing is needed, since build() does not read the count.
    ++m_connectionsHosts;
}

void WorkbenchConversationImportPart::leaveConnections()
{
    const Publishing publishing(turn());
    // A page that never entered leaves nothing behind; another page's import stays.
    m_connectionsHosts = std::max(0, m_connectionsHosts - 1);
    // With two hosts on show, the first to leave takes the count from 2 to 1 and stops here; the
    // second takes it to 0 and cancels.
    if (m_connectionsHosts > 0)
        return;
    ConversationFiles& files = *store().conversationFiles();
    // Ends the operation as well as the preview, whereas cancelConversationFileReading cancels the
    // preview alone.
    files.cancelFileOperation();
    files.cancelFilePreview();
}

void WorkbenchConversationImportPart::selectConversationFile(const QString& path,
                                                             ConversationImportFormat format)
{
    const Publishing publishing(turn());
    store().conversationFiles()->runFileOperation(Operation::select(path, format));
}

std::optional<QString>
WorkbenchConversationImportPart::importConversations(const ImportedConversationBatch& batch)
{
    const Publishing publishing(turn());
    ConversationFiles& files = *store().conversationFiles();
    // Refuses before trying to save, so a known storage error gets its own explanation.
    if (files.importStorageError())
        return LuneL(u"当前无法保存导入记录。请先处理本机存储问题，现有记录会保留。"_s);
    try {
        files.importConversations(batch, true);
    } catch (const ImportedSessionRepositoryError& error) {
        // The repository's error carries a message fit to show; other standard exceptions get the
        // general text below.
        return error.message();
    } catch (const std::exception&) {
        return LuneL(u"保存失败，现有记录已保留。请检查本机存储后重试。"_s);
    }
    // An empty result means the import went through without an exception.
    return std::nullopt;
}

void WorkbenchConversationImportPart::refreshConversationFile()
{
    const Publishing publishing(turn());
    store().conversationFiles()->runFileOperation(Operation::of(Operation::Kind::refresh));
}

void WorkbenchConversationImportPart::previewConversationFileAgain()
{
    const Publishing publishing(turn());
    store().conversationFiles()->runFileOperation(Operation::of(Operation::Kind::previewAgain));
}

void WorkbenchConversationImportPart::confirmConversationFile()
{
    const Publishing publishing(turn());
    store().conversationFiles()->runFileOperation(Operation::of(Operation::Kind::confirm));
}

void WorkbenchConversationImportPart::cancelConversationFileReading()
{
    const Publishing publishing(turn());
    store().conversationFiles()->cancelFilePreview();
}

void WorkbenchConversationImportPart::disconnectConversationFile()
{
    const Publishing publishing(turn());
    // The store cancels the running read, disconnects and tells the user.
    store().conversationFiles()->disconnectFile();
}

} // namespace ferrolune
