#pragma once

#include "app/store/StoreContext.h"

#include <QObject>
#include <QUuid>
#include <optional>

namespace ferrolune {

// The user-selected conversation file and the imported sessions over
// imported-conversations.json.
class ConversationFiles final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool fileOperationRunning READ fileOperationRunning NOTIFY fileOperationRunningChanged)
    Q_PROPERTY(
        std::optional<QString> importStorageError READ importStorageError NOTIFY importStorageErrorChanged)

public:
    explicit ConversationFiles(StoreContext& context, QObject* parent = nullptr);
    ~ConversationFiles() override;
    Q_DISABLE_COPY_MOVE(ConversationFiles)

    // Builds the repository over imported-conversations.json and the empty connection.
    void openFiles();
    // Loads the imported sessions; decides demo mode as the archive says.
    void loadImported();

    const ConversationFileConnectionInterface& fileConnection() const { return *m_fileConnection; }
    bool fileOperationRunning() const { return m_operationRunning; }
    // Set once when imported-conversations.json cannot be read; never cleared.
    const std::optional<QString>& importStorageError() const { return m_importStorageError; }
    const QList<AgentSession>& importedSessions() const { return m_importedSessions; }

    // Drops the file operation in flight.
    void abandonFileOperation();

    // TODO(#23): previewing, confirming, refreshing and importing conversation files.

Q_SIGNALS:
    void fileConnectionChanged();
    void fileOperationRunningChanged();
    void importStorageErrorChanged();

private:
    StoreContext& m_context;
    std::unique_ptr<ConversationFileConnectionInterface> m_fileConnection;
    std::unique_ptr<ImportedSessionRepositoryInterface> m_importedRepository;
    QList<AgentSession> m_importedSessions;
    bool m_operationRunning = false;
    std::optional<QString> m_importStorageError;
    QUuid m_operationID = QUuid::createUuid();
    std::shared_ptr<TaskCancellation> m_task;
};

} // namespace ferrolune
