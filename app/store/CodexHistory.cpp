#include "app/store/CodexHistory.h"

#include "app/store/CodexConnection.h"
#include "app/store/CodexReadFailure.h"
#include "app/store/DetachedTask.h"
#include "app/store/Publish.h"
#include "core/codex/CodexReadError.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "core/localization/LuneL.h"
#include "core/model/Cancelled.h"
#include "core/sessions/common/SessionText.h"

#include <atomic>

namespace ferrolune {

using namespace Qt::StringLiterals;

CodexHistory::CodexHistory(Uses uses, QObject* parent) : QObject(parent), m_uses(std::move(uses))
{
    connect(&m_uses.codex, &CodexConnection::historyReadAbandoned, this,
            [this] { setCodexHistoryLoadingSessionID(std::nullopt); });
}

void CodexHistory::setCodexHistoryLoadingSessionID(std::optional<QString> id)
{
    publish(this, m_loadingSessionID, std::move(id), &CodexHistory::codexHistoryLoadingSessionIDChanged);
}

void CodexHistory::setError(std::optional<QString> error)
{
    publish(this, m_error, std::move(error), &CodexHistory::codexHistoryErrorChanged);
}

void CodexHistory::setSessionError(const QString& sessionID, std::optional<QString> error)
{
    const bool changed = error ? m_errors.value(sessionID) != *error || !m_errors.contains(sessionID)
                               : m_errors.contains(sessionID);
    if (error)
        m_errors.insert(sessionID, *error);
    else
        m_errors.remove(sessionID);
    if (changed)
        Q_EMIT codexHistoryErrorsChanged();
}

bool CodexHistory::canReadHistory(const QString& sessionID) const
{
    const ObservationState& observation = m_uses.observation;
    const CodexConnection& codex = m_uses.codex;
    if (observation.terminating || observation.suspended)
        return false;
    if (!observation.historyAccessEnabled)
        return false;
    if (!codex.archive().enabled || !codex.archive().accountKey)
        return false;
    if (codex.codexIsRefreshing())
        return false;
    if (!CodexReadOnlyClient::threadID(sessionID))
        return false;
    const QList<AgentSession>& sessions = codex.archive().sessions;
    return std::any_of(sessions.cbegin(), sessions.cend(),
                       [&](const AgentSession& session) { return session.id == sessionID; });
}

void CodexHistory::loadCodexHistory(const QString& sessionID)
{
    if (!canReadHistory(sessionID))
        return;
    CodexConnection& codex = m_uses.codex;
    std::shared_ptr<TaskCancellation> cancellation = codex.beginHistoryRead();
    setCodexHistoryLoadingSessionID(sessionID);
    setSessionError(sessionID, std::nullopt);
    setError(std::nullopt);
    runRead(QPointer(this), m_uses.codexExecutable, sessionID, codex.archive().accountKey,
            codex.operationID(), std::move(cancellation));
}

QCoro::Task<void> CodexHistory::runRead(QPointer<CodexHistory> self, std::optional<QString> executable,
                                        QString sessionID, std::optional<QString> expectedAccountKey,
                                        QUuid operation, std::shared_ptr<TaskCancellation> cancellation)
{
    // A read abandoned on the main thread (quit, sleep, disconnection) stops its client at once
    // instead of running out its 20 s; its result would be dropped anyway.
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(cancellation.get(), &TaskCancellation::cancelled, cancellation.get(),
                     [abandoned] { abandoned->store(true); });
    std::function<CodexHistoryResult()> read = [executable, sessionID, expectedAccountKey, abandoned] {
        CodexReadOnlyClient client(executable, 20, [abandoned] { return abandoned->load(); });
        CodexHistoryResult result = client.readHistory(sessionID, expectedAccountKey);
        client.close();
        return result;
    };
    DetachedResult<CodexHistoryResult> outcome =
        co_await awaitCodexRead(awaitDetached(std::move(read)), std::move(cancellation));
    if (!self)
        co_return;
    if (outcome.error)
        co_await finishCodexHistoryFailure(self, outcome.error, sessionID, operation);
    else
        co_await applyCodexHistory(self, std::move(*outcome.value), sessionID, operation);
}

QCoro::Task<void> CodexHistory::applyCodexHistory(QPointer<CodexHistory> self, CodexHistoryResult result,
                                                  QString sessionID, QUuid operation)
{
    CodexConnection* codex = &self->m_uses.codex;
    if (!codex->isCurrent(operation))
        co_return;
    if (!result.accountKey || !codex->archive().accountKey ||
        *result.accountKey != *codex->archive().accountKey) {
        co_await clearCodexHistoryIdentity(self, result.accountKey, operation);
        co_return;
    }
    CodexConnectionArchive archive = codex->archive();
    const auto session =
        std::find_if(archive.sessions.begin(), archive.sessions.end(),
                     [&](const AgentSession& candidate) { return candidate.id == sessionID; });
    if (session != archive.sessions.end()) {
        session->messages = result.messages;
        const auto reply =
            std::find_if(result.messages.crbegin(), result.messages.crend(), [](const auto& message) {
                return message.role == ConversationMessage::Role::assistant;
            });
        session->summary = reply == result.messages.crend() ? LuneL(u"已读取对话，尚无 AI 回复。"_s)
                                                            : SessionText::prefixCharacters(reply->text, 500);
        if (!archive.historySourceUpdatedAt)
            archive.historySourceUpdatedAt.emplace();
        session->updatedAt = result.sourceUpdatedAt;
        archive.historySourceUpdatedAt->insert(sessionID, result.sourceUpdatedAt);
        archive.historyReadAt.insert(sessionID, result.readAt);
        archive.historyHasMore.insert(sessionID, result.hasMore);

        bool saved = false;
        bool failed = false;
        try {
            saved = co_await codex->saveArchive(archive);
        } catch (...) {
            failed = true;
        }
        if (!self || !self->m_uses.codex.isCurrent(operation) || (!saved && !failed))
            co_return;
        codex = &self->m_uses.codex;
        if (failed) {
            self->setError(LuneL(u"对话已读到，但保存失败，仍显示此前内容。"_s));
        } else {
            codex->replaceArchive(std::move(archive));
            Q_EMIT self->archiveUpdated();
        }
    }
    self->finishRead(sessionID);
}

void CodexHistory::finishRead(const QString& sessionID)
{
    setSessionError(sessionID, m_error);
    setCodexHistoryLoadingSessionID(std::nullopt);
    m_uses.codex.endRead();
}

QCoro::Task<void> CodexHistory::finishCodexHistoryFailure(QPointer<CodexHistory> self,
                                                          std::exception_ptr error, QString sessionID,
                                                          QUuid operation)
{
    const CodexReadFailure failure = CodexReadFailure::of(error);
    if (failure.readError && failure.readError->reason() == CodexReadError::Case::accountChanged) {
        co_await clearCodexHistoryIdentity(self, std::nullopt, operation);
        co_return;
    }
    if (!self->m_uses.codex.isCurrent(operation))
        co_return;
    self->setError(failure.shown().errorDescription());
    self->finishRead(sessionID);
}

QCoro::Task<void> CodexHistory::clearCodexHistoryIdentity(QPointer<CodexHistory> self,
                                                          std::optional<QString> accountKey, QUuid operation)
{
    CodexConnection* codex = &self->m_uses.codex;
    if (!codex->isCurrent(operation))
        co_return;
    codex->setCodexIsConnected(false);
    codex->endActivity();
    CodexConnectionArchive archive;
    archive.accountKey = std::move(accountKey);
    try {
        co_await codex->saveArchive(archive);
    } catch (...) {
        // The old account's content leaves memory either way.
    }
    if (!self || !self->m_uses.codex.isCurrent(operation))
        co_return;
    codex = &self->m_uses.codex;
    codex->replaceArchive(std::move(archive));
    codex->setCodexIsConnected(false);
    codex->setCodexIsRefreshing(false);
    self->setCodexHistoryLoadingSessionID(std::nullopt);
    codex->endActivity();
    codex->setCodexConnectionError(LuneL(u"Codex 账户已变化，请重新连接后读取。"_s));
    Q_EMIT self->identityCleared();
}

std::optional<Instant> CodexHistory::codexHistoryReadAt(const QString& sessionID) const
{
    const QMap<QString, Instant>& readAt = m_uses.codex.archive().historyReadAt;
    const auto found = readAt.constFind(sessionID);
    return found == readAt.cend() ? std::nullopt : std::optional(*found);
}

bool CodexHistory::codexCanSaveProgress(const QString& sessionID) const
{
    const CodexConnectionArchive& archive = m_uses.codex.archive();
    if (!archive.historyReadAt.contains(sessionID) || !archive.historySourceUpdatedAt)
        return false;
    const auto recorded = archive.historySourceUpdatedAt->constFind(sessionID);
    if (recorded == archive.historySourceUpdatedAt->cend())
        return false;
    const bool current =
        std::any_of(archive.sessions.cbegin(), archive.sessions.cend(), [&](const AgentSession& s) {
            return s.id == sessionID && !s.messages.isEmpty() && s.updatedAt == *recorded;
        });
    return current && m_loadingSessionID != sessionID && !m_errors.contains(sessionID);
}

} // namespace ferrolune
