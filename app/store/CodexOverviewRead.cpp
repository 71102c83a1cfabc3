/*
 * Runs one overview read at a time for CodexConnection, from the request to the published archive.
 * refreshCodex marks the read with a new operation id, runRead waits for the service, and
 * applyCodexOverview merges the result into a copy of the archive, saves it and hands it to
 * publishOverview. Errors go to finishCodexFailure, which may schedule retryAfter and so lead back
 * to refreshCodex. The object can be destroyed or a newer operation begin at any wait, so self and
 * the operation id are checked again before state is changed.
 */
#include "app/store/CodexConnection.h"
#include "app/store/CodexReadFailure.h"
#include "app/store/DetachedTask.h"
#include "app/store/Publish.h"
#include "core/codex/CodexReadError.h"
#include "core/localization/LuneL.h"
#include "core/model/Cancelled.h"
#include "core/sessions/common/SessionText.h"
#include "core/usage/CodexUsageHistoryReader.h"

#include <QSet>

namespace ferrolune {

using namespace Qt::StringLiterals;

// One overview read: started here, merged into the archive, saved, then published.

void CodexConnection::startOperation()
{
    // From here on, results carrying an earlier id are ignored, and the cache IO is told the new
    // generation in the same step.
    m_operationID = QUuid::createUuid();
    ++m_generation;
    m_cacheIO->invalidate(m_generation);
}

void CodexConnection::cancelRetry()
{
    // The waiting coroutine shares ownership of this token, so it can still see the cancellation
    // after the pointer here is reset.
    if (m_retryTask)
        m_retryTask->cancel();
    m_retryTask.reset();
}

// A request made during a running read is ignored rather than queued. With both sessions and usage
// turned off there is nothing to read.
void CodexConnection::refreshCodex(bool force)
{
    const ObservationState& observation = m_uses.observation;
    const bool sessionsEnabled = observation.sessionsEnabled;
    const bool usageEnabled = observation.usageEnabled;
    if (observation.terminating || observation.suspended || (!sessionsEnabled && !usageEnabled) ||
        m_isRefreshing)
        return;
    // The token history is refreshed even while the cache is unreadable.
    if (usageEnabled)
        m_uses.codexUsageHistoryController.refresh(force);
    // Returns before an operation starts, so an unreadable cache is neither read over nor saved
    // over by this request.
    if (m_cacheError) {
        setCodexConnectionError(m_cacheError);
        m_issueCode = u"invalidArchive"_s;
        return;
    }
    m_lastAttemptAt = m_uses.clock.now();
    // A new read supersedes a disconnection not yet saved.
    m_disconnectSavePending = false;
    // Needed when the user refreshes during a retry wait; otherwise the old wait would remain
    // pending beside the new read.
    cancelRetry();
    startOperation();
    setCodexIsRefreshing(true);
    setCodexConnectionError(std::nullopt);
    m_issueCode.reset();
    // An earlier read is left to finish; its result no longer matches the operation.
    m_task = std::make_shared<TaskCancellation>();
    // Not awaited: the coroutine starts at once and goes on by itself after this function returns,
    // which is why its arguments are passed by value.
    runRead(QPointer(this), sessionsEnabled, usageEnabled, force, m_operationID, m_task);
}

namespace {

using OverviewRead = std::pair<CodexReadResult, std::optional<CodexStoreSignature>>;

// The overview, then the store signature taken after it, so the read's own changes to the
// databases count as seen.
QCoro::Task<OverviewRead> readOverview(CodexOverviewService* service, bool sessionsEnabled, bool usageEnabled,
                                       bool force, StoreServices::Environment environment)
{
    CodexReadResult result = co_await service->readOverview(sessionsEnabled, usageEnabled, force);
    // Named here: a lambda temporary inside a co_await expression is not safe with GCC 12.
    std::function<std::optional<CodexStoreSignature>()> takeSignature = [environment] {
        // The environment is captured by copy, as this runs detached from the caller.
        return CodexStoreSignature::current(CodexUsageHistoryReader::defaultHome(environment));
    };
    std::optional<CodexStoreSignature> signature = co_await awaitDetached(std::move(takeSignature));
    co_return OverviewRead(std::move(result), std::move(signature));
}

} // namespace

QCoro::Task<void> CodexConnection::runRead(QPointer<CodexConnection> self, bool sessionsEnabled,
                                           bool usageEnabled, bool force, QUuid operation,
                                           std::shared_ptr<TaskCancellation> cancellation)
{
    // self is used here without a check because nothing has been awaited yet; after this wait it
    // may be null.
    DetachedResult<OverviewRead> outcome =
        co_await awaitCodexRead(readOverview(self->m_overviewService.get(), sessionsEnabled, usageEnabled,
                                             force, self->m_uses.environment),
                                std::move(cancellation));
    if (!self)
        co_return;
    if (outcome.error) {
        co_await finishCodexFailure(self, outcome.error, operation);
        co_return;
    }
    // A superseded read must not replace the signature belonging to a newer one. The archive
    // itself is guarded by the same test in applyCodexOverview.
    if (self->m_operationID == operation)
        self->m_storeSignatureAfterRead = outcome.value->second;
    co_await applyCodexOverview(self, std::move(outcome.value->first), operation);
}

namespace {

// A missing account key on either side counts as a different account, so the first read starts
// from an empty archive. A result without a quota key is accepted, but a quota key the archive
// lacks or contradicts is not.
bool sameAccount(const CodexConnectionArchive& archive, const CodexReadResult& result)
{
    if (!archive.accountKey || !result.accountKey || *archive.accountKey != *result.accountKey)
        return false;
    return !result.quotaAccountKey || archive.quotaAccountKey == result.quotaAccountKey;
}

template <typename Map> void keepOnly(Map& map, const QSet<QString>& ids)
{
    // erase returns the next valid entry, so the loop advances exactly once whether an entry is
    // kept or removed.
    for (auto entry = map.begin(); entry != map.end();)
        entry = ids.contains(entry.key()) ? std::next(entry) : map.erase(entry);
}

// The result decides which sessions exist and in what order; the archive contributes only their
// messages. With a and b stored and b and c read, b keeps its messages, c starts with none, and a
// disappears along with its history marks.
void mergeSessions(CodexConnectionArchive& archive, const CodexReadResult& result)
{
    QHash<QString, QList<ConversationMessage>> previous;
    for (const AgentSession& session : archive.sessions)
        previous.insert(session.id, session.messages);
    QList<AgentSession> sessions;
    sessions.reserve(result.sessions.size());
    QSet<QString> ids;
    for (AgentSession session : result.sessions) {
        session.messages = previous.value(session.id);
        // Searched from the end, so the newest stored assistant message supplies the summary, cut
        // to 500 characters. Without such a message the summary from the read stays.
        for (auto message = session.messages.crbegin(); message != session.messages.crend(); ++message) {
            if (message->role == ConversationMessage::Role::assistant) {
                session.summary = SessionText::prefixCharacters(message->text, 500);
                break;
            }
        }
        // The id must be taken before the session is moved into the list.
        ids.insert(session.id);
        sessions.append(std::move(session));
    }
    archive.sessions = std::move(sessions);
    keepOnly(archive.historyReadAt, ids);
    keepOnly(archive.historyHasMore, ids);
    if (archive.historySourceUpdatedAt)
        keepOnly(*archive.historySourceUpdatedAt, ids);
    archive.hasMoreThreads = result.hasMoreThreads;
    archive.lastReadAt = result.readAt;
}

} // namespace

QCoro::Task<void> CodexConnection::applyCodexOverview(QPointer<CodexConnection> self, CodexReadResult result,
                                                      QUuid operation)
{
    if (self->m_operationID != operation)
        co_return;
    // Reset as soon as a read succeeds, even if saving it fails below, because the count covers
    // failed reads only.
    self->m_readFailures = 0;
    // All changes go to a copy, so m_archive still holds the previous content if the save fails.
    CodexConnectionArchive archive = self->m_archive;
    // Cached conversations belong to one account: another one starts afresh.
    if (!sameAccount(archive, result)) {
        // Emitted before the new data is merged, so live activity of the previous account is ended
        // first.
        Q_EMIT self->activityEnded();
        archive = CodexConnectionArchive();
    }
    archive.accountKey = result.accountKey;
    // A read that brings no quota key leaves the known one in place.
    if (result.quotaAccountKey)
        archive.quotaAccountKey = result.quotaAccountKey;
    archive.enabled = true;
    // When sessions were not part of the read, the stored ones stay untouched; usage is replaced
    // either way.
    if (result.sessionsRead)
        mergeSessions(archive, result);
    archive.usage = result.usage;

    bool saved = false;
    bool failed = false;
    try {
        saved = co_await self->saveArchive(archive);
    } catch (...) {
        // Only noted here, because self and the operation must be checked after the wait before
        // the failure is handled.
        failed = true;
    }
    if (!self || self->m_operationID != operation)
        co_return;
    if (failed)
        self->failSave();
    else if (saved)
        self->publishOverview(result, std::move(archive));
}

void CodexConnection::publishOverview(const CodexReadResult& result, CodexConnectionArchive archive)
{
    m_archive = std::move(archive);
    m_disconnectSavePending = false;
    // Taken from the archive, where only a read that included sessions moves it forward; a read of
    // usage alone keeps the earlier time.
    publish(this, m_lastReadAt, m_archive.lastReadAt, &CodexConnection::codexLastReadAtChanged);
    // Must come before sessionsRead: the observers started by that signal have their reports
    // dropped while the connection is not marked as connected.
    setCodexIsConnected(true);
    // A usage error does not fail the read: the connection counts as established and the error is
    // shown beside it.
    setCodexConnectionError(result.usageError);
    m_issueCode = result.usageError ? std::optional(u"usageUnavailable"_s) : std::nullopt;
    if (result.sessionsRead)
        Q_EMIT sessionsRead(result.modelConfigurations, result.activityFiles);
    Q_EMIT overviewPublished();
    setCodexIsRefreshing(false);
    m_task.reset();
}

// m_archive was never touched by the failed attempt, so the earlier content remains. No retry is
// scheduled from here.
void CodexConnection::failSave()
{
    setCodexIsConnected(false);
    Q_EMIT activityEnded();
    setCodexConnectionError(LuneL(u"读取到了 Codex，但保存失败；原有内容已保留。"_s));
    m_issueCode = u"cacheWriteFailed"_s;
    Q_EMIT codexUsageChanged();
    setCodexIsRefreshing(false);
    m_task.reset();
}

QCoro::Task<void> CodexConnection::finishCodexFailure(QPointer<CodexConnection> self,
                                                      std::exception_ptr error, QUuid operation)
{
    if (self->m_operationID != operation)
        co_return;
    const CodexReadFailure failure = CodexReadFailure::of(error);
    // A cancelled read does not count as a failure: the connection, the usage and the shown error
    // stay as they are.
    if (failure.cancelled) {
        self->setCodexIsRefreshing(false);
        self->m_task.reset();
        co_return;
    }
    const std::optional<CodexReadError>& readError = failure.readError;
    static const QStringList retryable{u"disconnected"_s, u"timedOut"_s, u"launchFailed"_s,
                                       u"requestFailed"_s};
    const bool canRetry = readError && retryable.contains(readError->diagnosticCode());
    ++self->m_readFailures;
    self->setCodexIsRefreshing(false);
    // The first two retryable failures keep the connection and live activity going. The third in a
    // row, or any error that cannot be retried, disconnects and stops the service.
    if (!canRetry || self->m_readFailures >= 3) {
        self->setCodexIsConnected(false);
        Q_EMIT self->activityEnded();
        self->m_overviewService->stop();
    }
    self->setCodexConnectionError(failure.shown().errorDescription());
    self->m_issueCode = readError ? readError->diagnosticCode() : u"requestFailed"_s;
    // Stored usage is dropped after every failure that was not a cancellation, while the sessions
    // are kept.
    self->m_archive.usage.reset();
    Q_EMIT self->codexUsageChanged();

    try {
        co_await self->saveArchive(self->m_archive);
    } catch (...) {
        // The archive in memory is what counts; the next save tries again.
    }
    // The save was another wait, in which a new read may have begun; its m_task must not be reset
    // and no retry may be added to it.
    if (!self || self->m_operationID != operation)
        co_return;
    self->m_task.reset();
    if (canRetry && self->m_readFailures <= 2) {
        self->m_retryTask = std::make_shared<TaskCancellation>();
        // The delay doubles: 5 × 1 = 5 seconds after the first failure and 5 × 2 = 10 after the
        // second. A third gets no retry.
        retryAfter(self, 5.0 * (1 << (self->m_readFailures - 1)), operation, self->m_retryTask);
    }
}

QCoro::Task<void> CodexConnection::retryAfter(QPointer<CodexConnection> self, double delay, QUuid operation,
                                              std::shared_ptr<TaskCancellation> cancellation)
{
    const bool slept = co_await self->m_uses.clock.sleep(delay, cancellation);
    // self comes before the operation id because it may have become null during the sleep. A read
    // begun meanwhile has changed the id, which makes this retry pointless.
    if (!slept || cancellation->isCancelled() || !self || self->m_operationID != operation)
        co_return;
    const ObservationState& observation = self->m_uses.observation;
    if (observation.terminating || observation.suspended)
        co_return;
    self->refreshCodex(false);
}

} // namespace ferrolune
