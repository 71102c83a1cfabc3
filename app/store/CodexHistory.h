#pragma once

#include "app/store/ObservationState.h"
#include "app/store/StoreServices.h"
#include "core/codex/appserver/CodexHistoryResult.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <exception>
#include <optional>

namespace ferrolune {

class CodexConnection;

// Codex conversation histories read into the store.
class CodexHistory final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        std::optional<QString> codexHistoryError READ codexHistoryError NOTIFY codexHistoryErrorChanged)
    Q_PROPERTY(std::optional<QString> codexHistoryLoadingSessionID READ codexHistoryLoadingSessionID NOTIFY
                   codexHistoryLoadingSessionIDChanged)

public:
    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        const ObservationState& observation;
        CodexConnection& codex;
        decltype(StoreServices::codexExecutable) codexExecutable;
    };

    explicit CodexHistory(Uses uses, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CodexHistory)

    const std::optional<QString>& codexHistoryError() const { return m_error; }
    const std::optional<QString>& codexHistoryLoadingSessionID() const { return m_loadingSessionID; }
    // History error text per session id.
    const QHash<QString, QString>& codexHistoryErrors() const { return m_errors; }
    void setCodexHistoryLoadingSessionID(std::optional<QString> id);

    bool canReadHistory(const QString& sessionID) const;
    // Reads one conversation with a client of its own, when canReadHistory allows it.
    void loadCodexHistory(const QString& sessionID);
    std::optional<Instant> codexHistoryReadAt(const QString& sessionID) const;
    // Whether the read history is current enough to take progress from.
    bool codexCanSaveProgress(const QString& sessionID) const;

Q_SIGNALS:
    void codexHistoryErrorChanged();
    void codexHistoryLoadingSessionIDChanged();
    void codexHistoryErrorsChanged();
    // A history read replaced the archive's conversation.
    void archiveUpdated();
    // The account changed under a history read: the archive was emptied.
    void identityCleared();

private:
    static QCoro::Task<void> runRead(QPointer<CodexHistory> self, std::optional<QString> executable,
                                     QString sessionID, std::optional<QString> expectedAccountKey,
                                     QUuid operation, std::shared_ptr<TaskCancellation> cancellation);
    static QCoro::Task<void> applyCodexHistory(QPointer<CodexHistory> self, CodexHistoryResult result,
                                               QString sessionID, QUuid operation);
    static QCoro::Task<void> finishCodexHistoryFailure(QPointer<CodexHistory> self, std::exception_ptr error,
                                                       QString sessionID, QUuid operation);
    static QCoro::Task<void> clearCodexHistoryIdentity(QPointer<CodexHistory> self,
                                                       std::optional<QString> accountKey, QUuid operation);
    void finishRead(const QString& sessionID);
    void setError(std::optional<QString> error);
    void setSessionError(const QString& sessionID, std::optional<QString> error);

    Uses m_uses;
    std::optional<QString> m_error;
    std::optional<QString> m_loadingSessionID;
    QHash<QString, QString> m_errors;
};

} // namespace ferrolune
