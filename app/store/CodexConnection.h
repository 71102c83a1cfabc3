#pragma once

#include "app/store/CodexDisconnectSave.h"
#include "app/store/CodexUsageHistoryControllerInterface.h"
#include "app/store/ObservationState.h"
#include "app/store/StoreClock.h"
#include "app/store/StoreServices.h"
#include "core/codex/appserver/CodexOverviewService.h"
#include "core/codex/appserver/CodexStoreSignature.h"
#include "core/codex/cache/CodexCacheIO.h"
#include "core/codex/cache/CodexConnectionArchive.h"
#include "core/model/AgentSession.h"
#include "core/model/UsageSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <exception>
#include <optional>

namespace ferrolune {

// The Codex overview connection: the cached overview, its generations and the reads of it.
class CodexConnection final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool codexIsConnected READ codexIsConnected NOTIFY codexIsConnectedChanged)
    Q_PROPERTY(bool codexIsRefreshing READ codexIsRefreshing NOTIFY codexIsRefreshingChanged)
    Q_PROPERTY(std::optional<QString> codexConnectionError READ codexConnectionError NOTIFY
                   codexConnectionErrorChanged)
    Q_PROPERTY(std::optional<double> codexLastReadAt READ codexLastReadAt NOTIFY codexLastReadAtChanged)

public:
    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        const ObservationState& observation;
        StoreClock& clock;
        CodexUsageHistoryControllerInterface& codexUsageHistoryController;
        decltype(StoreServices::codexCacheIO) codexCacheIO;
        decltype(StoreServices::codexExecutable) codexExecutable;
        decltype(StoreServices::environment) environment;
        QString dataDirectory;
    };

    explicit CodexConnection(Uses uses, QObject* parent = nullptr);
    ~CodexConnection() override;
    Q_DISABLE_COPY_MOVE(CodexConnection)

    bool codexIsConnected() const { return m_isConnected; }
    bool codexIsRefreshing() const { return m_isRefreshing; }
    const std::optional<QString>& codexConnectionError() const { return m_connectionError; }
    std::optional<Instant> codexLastReadAt() const { return m_lastReadAt; }
    void setCodexIsConnected(bool connected);
    void setCodexIsRefreshing(bool refreshing);
    void setCodexConnectionError(std::optional<QString> error);

    // The cached overview as the merges read it.
    bool archiveEnabled() const;
    QList<AgentSession> archiveSessions() const;
    std::optional<UsageSnapshot> archiveUsage() const;
    bool archiveHasMoreThreads() const { return m_archive.hasMoreThreads; }
    void clearArchiveUsage();

    bool cacheLoaded() const { return m_cacheLoaded; }
    const std::optional<QString>& cacheError() const { return m_cacheError; }
    const std::optional<QString>& issueCode() const { return m_issueCode; }
    qint64 generation() const { return m_generation; }
    QUuid operationID() const { return m_operationID; }
    bool disconnectSavePending() const { return m_disconnectSavePending; }

    // Builds the overview service and the cache (the given one, or one over
    // codex-connection.json).
    void openServices();
    // Starts the background load of codex-connection.json (construction's last step).
    void loadCache();
    // Makes any read in flight stale: a new operation id, the next generation (also the cache's
    // save fence), the read task cancelled. `full` also forgets the history read in progress.
    void abandonRead(bool full);
    // At termination before the cache load returned: its result must be dropped.
    void fenceCacheLoad();
    // Ends retries and the overview service's reads.
    void stopReads();
    void refreshCodex(bool force);
    // Stops reading and keeps the wish on disk; the saved sessions stay visible.
    void disconnectCodex();
    // The one-line state of the connection.
    QString codexConnectionStatus() const;
    void refreshCodexWhenChanged(double changedInterval, double idleInterval);
    void refreshCodexIfNeeded();
    // Settles a pending disconnect save; true when nothing is left unsaved.
    QCoro::Task<bool> flushCodexDisconnect(std::shared_ptr<TaskCancellation> cancellation);
    // The quit budget ran out while a disconnect was still being saved.
    void markCacheWritePending();

    // What history reads need of the connection: they are its one operation while they run,
    // read and extend the cached overview, and save it through its cache.
    const CodexConnectionArchive& archive() const { return m_archive; }
    // Starts a history read as the current operation (operationID()); the earlier one goes stale.
    std::shared_ptr<TaskCancellation> beginHistoryRead();
    bool isCurrent(QUuid operation) const { return m_operationID == operation; }
    // Saves `archive` at the current generation; throws what the cache throws.
    QCoro::Task<bool> saveArchive(CodexConnectionArchive archive);
    void replaceArchive(CodexConnectionArchive archive) { m_archive = std::move(archive); }
    // The read in flight ended: nothing refreshes any more.
    void endRead();
    // The account changed under a history read: the live activity stops (activityEnded).
    void endActivity() { Q_EMIT activityEnded(); }

    // The last history read of the session left earlier content out.
    bool historyHasMore(const QString& sessionID) const
    {
        return m_archive.historyHasMore.value(sessionID, false);
    }

Q_SIGNALS:
    void codexIsConnectedChanged();
    void codexIsRefreshingChanged();
    void codexConnectionErrorChanged();
    void codexLastReadAtChanged();
    // A read was abandoned or the connection ended: no history read is in progress any more.
    void historyReadAbandoned();
    // What the connection publishes, for the merge and the live activity to follow:
    // a read's sessions arrived, with the models and session logs (session id → file) to follow;
    void sessionsRead(const QHash<QString, ferrolune::CodexModelConfiguration>& configurations,
                      const QHash<QString, QString>& activityFiles);
    // a read's overview was saved and is now the archive;
    void overviewPublished();
    // the cache loaded at start-up had content to show;
    void cacheRestored();
    // the Codex quota shown may have changed (a failed read or save, a disconnection);
    void codexUsageChanged();
    // the live activity no longer belongs to the archive (the connection ended, another account).
    void activityEnded();

private:
    static QCoro::Task<void> runCacheLoad(QPointer<CodexConnection> self,
                                          std::shared_ptr<TaskCancellation> cancellation);
    static QCoro::Task<void> runRead(QPointer<CodexConnection> self, bool sessionsEnabled, bool usageEnabled,
                                     bool force, QUuid operation,
                                     std::shared_ptr<TaskCancellation> cancellation);
    static QCoro::Task<void> applyCodexOverview(QPointer<CodexConnection> self, CodexReadResult result,
                                                QUuid operation);
    static QCoro::Task<void> finishCodexFailure(QPointer<CodexConnection> self, std::exception_ptr error,
                                                QUuid operation);
    static QCoro::Task<void> retryAfter(QPointer<CodexConnection> self, double delay, QUuid operation,
                                        std::shared_ptr<TaskCancellation> cancellation);
    static QCoro::Task<bool> persistCodexDisconnect(QPointer<CodexConnection> self,
                                                    CodexConnectionArchive archive, qint64 generation,
                                                    QUuid operation);
    static QCoro::Task<void> runDisconnectSave(QPointer<CodexConnection> self, CodexConnectionArchive archive,
                                               qint64 generation, QUuid operation,
                                               std::shared_ptr<CodexDisconnectSave> job);
    void publishOverview(const CodexReadResult& result, CodexConnectionArchive archive);
    void failSave();
    // A new operation id and generation, the cache fenced to it.
    void startOperation();
    void cancelRetry();
    void applyCacheLoad(std::optional<CodexConnectionArchive> archive);
    void failCacheLoad();
    std::optional<Instant> lastAttempt() const;

    Uses m_uses;
    bool m_isConnected = false;
    bool m_isRefreshing = false;
    std::optional<QString> m_connectionError;
    std::optional<Instant> m_lastReadAt;

    // Replaced only by the overview and history reads and by the cache load.
    CodexConnectionArchive m_archive;
    std::shared_ptr<CodexCacheIO> m_cacheIO;
    std::unique_ptr<CodexOverviewService> m_overviewService;

    std::optional<QString> m_issueCode;
    std::optional<QString> m_cacheError;
    std::shared_ptr<TaskCancellation> m_task;
    bool m_disconnectSavePending = false;
    QUuid m_operationID = QUuid::createUuid();
    qint64 m_generation = 0;
    std::optional<Instant> m_lastAttemptAt;
    int m_readFailures = 0;
    std::shared_ptr<TaskCancellation> m_retryTask;
    std::optional<CodexStoreSignature> m_storeSignatureAfterRead;
    std::shared_ptr<CodexDisconnectSave> m_disconnectSaveTask;
    bool m_cacheLoaded = false;
};

} // namespace ferrolune
