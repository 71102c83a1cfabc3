#include "app/store/ConversationFiles.h"
#include "app/store/DetachedTask.h"
#include "app/store/Publish.h"
#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

// The chosen file's operations: each works on a copy of the connection off the main thread,
// and only the main thread saves and publishes what it found.

void ConversationFiles::runFileOperation(FileOperation operation)
{
    if (m_operationRunning)
        return;
    if (operation.kind == FileOperation::Kind::refresh && !m_fileConnection->canRefresh())
        return;
    m_operationID = QUuid::createUuid();
    publish(this, m_operationRunning, true, &ConversationFiles::fileOperationRunningChanged);
    // The previous handle is replaced, not cancelled: its operation id already went stale.
    m_task = std::make_shared<TaskCancellation>();
    runOperation(QPointer(this), m_fileConnection->clone(), std::move(operation), m_operationID, m_task);
}

QCoro::Task<void> ConversationFiles::runOperation(QPointer<ConversationFiles> self, Connection copy,
                                                  FileOperation operation, QUuid id,
                                                  std::shared_ptr<TaskCancellation> cancellation)
{
    using Kind = FileOperation::Kind;
    // Every read of the file happens here, on the worker's own copy.
    auto box = std::make_shared<Connection>(std::move(copy));
    const Instant now = self->m_uses.clock.now();
    // A named step: GCC 12 destroys a closure temporary of a co_await full-expression twice.
    std::function<Connection()> step = [box, operation, now]() -> Connection {
        ConversationFileConnectionInterface& connection = **box;
        switch (operation.kind) {
        case Kind::select:
            connection.prepareSelection(operation.url, operation.format, false);
            break;
        case Kind::refresh:
            connection.refresh(now);
            break;
        case Kind::previewAgain:
            connection.prepareReconfirmation();
            break;
        case Kind::confirm:
            connection.validatePreview();
            break;
        }
        return std::move(*box);
    };
    Connection worked;
    try {
        worked = co_await awaitDetached<Connection>(std::move(step));
    } catch (...) {
        // The connection records its own failures; anything else leaves it as it was.
    }
    if (!self || cancellation->isCancelled() || self->m_operationID != id)
        co_return;
    if (worked)
        self->finishOperation(std::move(worked), operation.kind);
    publish(self.data(), self->m_operationRunning, false, &ConversationFiles::fileOperationRunningChanged);
    self->m_task.reset();
}

void ConversationFiles::finishOperation(Connection worked, FileOperation::Kind kind)
{
    const Instant now = m_uses.clock.now();
    if (kind == FileOperation::Kind::confirm)
        worked->commitPreview(
            now, [this](const ImportedConversationBatch& batch) { importConversations(batch, true); });
    else if (kind == FileOperation::Kind::refresh)
        worked->saveRefresh(
            now, [this](const ImportedConversationBatch& batch) { importConversations(batch, false); });
    publishConnection(std::move(worked));
}

void ConversationFiles::publishConnection(Connection connection)
{
    m_fileConnection = std::move(connection);
    Q_EMIT fileConnectionChanged();
}

void ConversationFiles::cancelFileOperation()
{
    m_operationID = QUuid::createUuid();
    if (m_task)
        m_task->cancel();
    m_task.reset();
    publish(this, m_operationRunning, false, &ConversationFiles::fileOperationRunningChanged);
}

void ConversationFiles::cancelFilePreview()
{
    cancelFileOperation();
    Connection connection = m_fileConnection->clone();
    connection->cancelPreview();
    publishConnection(std::move(connection));
}

void ConversationFiles::disconnectFile()
{
    cancelFileOperation();
    Connection connection = m_fileConnection->clone();
    connection->disconnect();
    publishConnection(std::move(connection));
    Q_EMIT toastRequested(LuneL(u"已断开文件，已保存的对话和进度仍保留"_s));
}

} // namespace ferrolune
