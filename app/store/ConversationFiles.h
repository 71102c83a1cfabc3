#pragma once

#include "app/store/StoreClock.h"
#include "app/store/StoreServices.h"
#include "app/store/WorkbenchPage.h"

#include <QObject>
#include <QPointer>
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
    Q_PROPERTY(std::optional<QString> demoSwitchError READ demoSwitchError NOTIFY demoSwitchErrorChanged)

public:
    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        StoreClock& clock;
        decltype(StoreServices::importedRepository) importedRepository;
        decltype(StoreServices::fileConnection) fileConnection;
        QString dataDirectory;
    };

    explicit ConversationFiles(Uses uses, QObject* parent = nullptr);
    ~ConversationFiles() override;
    Q_DISABLE_COPY_MOVE(ConversationFiles)

    // Builds the repository over imported-conversations.json and the empty connection.
    void openFiles();
    // Loads the imported sessions. Returns the demo mode the archive holds; nothing when there
    // is no archive or it cannot be read (importStorageError says which).
    std::optional<bool> loadImported();
    // Whether demo data is shown now: a refresh of a followed file keeps that mode in the archive.
    void followDemoMode(bool showing) { m_demoShown = showing; }

    const ConversationFileConnectionInterface& fileConnection() const { return *m_fileConnection; }
    bool fileOperationRunning() const { return m_operationRunning; }
    // Set once when imported-conversations.json cannot be read; never cleared.
    const std::optional<QString>& importStorageError() const { return m_importStorageError; }
    const QList<AgentSession>& importedSessions() const { return m_importedSessions; }
    // Why the last demo switch could not be saved: the change of another writer that refused it,
    // or a full disk; nothing when the reason is not known. Cleared once a load or a save of the
    // archive succeeds.
    const std::optional<QString>& demoSwitchError() const { return m_demoSwitchError; }

    // One step of the chosen file's connection, worked off the main thread.
    struct FileOperation
    {
        enum class Kind
        {
            select,
            refresh,
            previewAgain,
            confirm
        };

        Kind kind = Kind::refresh;
        // For select only.
        QString url;
        ConversationImportFormat format = ConversationImportFormat::portableJSON;

        static FileOperation select(QString url, ConversationImportFormat format)
        {
            return {Kind::select, std::move(url), format};
        }
        static FileOperation of(Kind kind) { return {kind, {}, ConversationImportFormat::portableJSON}; }
    };

    // Starts one operation on a copy of the connection; ignored while one runs, and a refresh
    // while the connection cannot refresh.
    void runFileOperation(FileOperation operation);
    // Voids the operation in flight: its result is dropped; the connection stays as it is.
    void cancelFileOperation();
    void cancelFilePreview();
    void disconnectFile();
    // Merges the batch into imported-conversations.json and lists what was saved. Throws what the
    // repository throws, ImportedSessionRepositoryError while the archive is unreadable; a refusal
    // changes nothing in the store (see ImportedSessionRepository::save for a failed write).
    void importConversations(const ImportedConversationBatch& batch, bool selectImported);
    // Saved in the imported archive, also when unchanged, and the sessions saved listed; then
    // demoModeChosen.
    void setShowingDemoData(bool value);

Q_SIGNALS:
    // A message for the toast and a page to show; the store carries them out.
    void toastRequested(const QString& message);
    void pageRequested(ferrolune::WorkbenchPage page);
    void fileConnectionChanged();
    void fileOperationRunningChanged();
    void importStorageErrorChanged();
    void demoSwitchErrorChanged();
    // For the merge: the user chose demo or real data;
    void demoModeChosen(bool showing);
    // an import the user confirmed was saved, to be shown and selected (its first session);
    void importSelected(const std::optional<QString>& firstSessionID);
    // a followed file's refresh was saved into the imported sessions.
    void importMerged();

private:
    using Connection = std::unique_ptr<ConversationFileConnectionInterface>;

    static QCoro::Task<void> runOperation(QPointer<ConversationFiles> self, Connection copy,
                                          FileOperation operation, QUuid id,
                                          std::shared_ptr<TaskCancellation> cancellation);
    // Saves what the worked copy holds and publishes it.
    void finishOperation(Connection worked, FileOperation::Kind kind);
    void publishConnection(Connection connection);
    void clearDemoSwitchError();

    Uses m_uses;
    std::unique_ptr<ConversationFileConnectionInterface> m_fileConnection;
    std::unique_ptr<ImportedSessionRepositoryInterface> m_importedRepository;
    QList<AgentSession> m_importedSessions;
    bool m_operationRunning = false;
    std::optional<QString> m_importStorageError;
    std::optional<QString> m_demoSwitchError;
    bool m_demoShown = true;
    QUuid m_operationID = QUuid::createUuid();
    std::shared_ptr<TaskCancellation> m_task;
};

} // namespace ferrolune
