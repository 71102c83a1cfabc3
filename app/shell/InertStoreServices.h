#pragma once

#include "app/store/AccountUsageControllerInterface.h"
#include "app/store/AgentPanelOverviewBuilderInterface.h"
#include "app/store/CodexUsageHistoryControllerInterface.h"
#include "app/store/DeepSeekHarnessServiceControllerInterface.h"
#include "app/store/LiveTaskDetailBuilderInterface.h"
#include "app/store/OfficialHookControllerInterface.h"
#include "app/store/OpenCodeServerControllerInterface.h"
#include "core/continuity/IdleProjectBookInterface.h"
#include "core/continuity/IdleProjectDetectorInterface.h"
#include "core/continuity/ReminderInboxInterface.h"
#include "core/conversations/ConversationFileConnectionInterface.h"
#include "core/conversations/ImportedSessionRepositoryInterface.h"

// What the store is built over until each subsystem lands: every stand-in reports nothing,
// refuses every change and never touches a file. Each subsystem's issue replaces its own.
namespace ferrolune {

class InertAccountUsageController final : public AccountUsageControllerInterface
{
public:
    void configure(bool) override {}
    void refresh(const AgentProvider&) override {}
    void refreshAll() override {}
    void setKimiEnabled(bool) override {}
    void setWorkBuddyEnabled(bool) override {}
    QHash<AgentProvider, AccountUsageState> states() const override { return {}; }
    QList<UsageSnapshot> snapshots() const override { return {}; }
};

class InertCodexUsageHistoryController final : public CodexUsageHistoryControllerInterface
{
public:
    void configure(bool) override {}
    void refresh(bool) override {}
    std::optional<TokenUsageHistory> snapshot() const override { return std::nullopt; }
};

class InertOfficialHookController final : public OfficialHookControllerInterface
{
public:
    void configure(bool, bool, bool) override {}
    QCoro::Task<void> disconnect(AgentHookProvider) override;
    bool isEnabled(AgentHookProvider) const override { return false; }
    bool isQuotaEnabled(AgentHookProvider) const override { return false; }
    QList<AgentHookSessionObservation> observations() const override { return {}; }
    QList<AgentSession> sessionRows() const override { return {}; }
    std::optional<UsageSnapshot> usageSnapshot() const override { return std::nullopt; }
    std::optional<QString> error() const override { return std::nullopt; }
};

class InertOpenCodeServerController final : public OpenCodeServerControllerInterface
{
public:
    void configure(bool) override {}
    void disconnect() override {}
    QList<AgentSession> sessionRows() const override { return {}; }
    bool enabled() const override { return false; }
    std::optional<QString> version() const override { return std::nullopt; }
    std::optional<QString> error() const override { return std::nullopt; }
    std::optional<OpenCodeActivityEvidence> activityEvidence() const override { return std::nullopt; }
};

class InertDeepSeekHarnessController final : public DeepSeekHarnessServiceControllerInterface
{
public:
    void configure(bool) override {}
    void disconnect(bool) override {}
    QCoro::Task<bool> finishCredentialChanges(double) override;
    std::optional<QString> credentialError() const override { return std::nullopt; }
    bool enabled() const override { return false; }
    bool statusReadLimited() const override { return false; }
    std::optional<QString> error() const override { return std::nullopt; }
    std::optional<QString> balanceError() const override { return std::nullopt; }
    bool balanceRefreshing() const override { return false; }
    std::optional<AccountBalanceSnapshot> balance() const override { return std::nullopt; }
    std::optional<DeepSeekHarnessActivityEvidence> activityEvidence() const override { return std::nullopt; }
};

// Keeps imports in memory only: nothing is loaded and nothing is written.
class InertImportedSessionRepository final : public ImportedSessionRepositoryInterface
{
public:
    std::optional<ImportedSessionArchive> load() const override { return std::nullopt; }
    ImportedSessionArchive merging(const ImportedConversationBatch& batch,
                                   bool showingDemoData) const override;
    void save(const ImportedSessionArchive&) override {}
};

class InertReminderInbox final : public ReminderInboxInterface
{
public:
    std::unique_ptr<ReminderInboxInterface> clone() const override;
    std::optional<ReminderInboxError> storageError() const override { return std::nullopt; }
    QList<ContinuityRecord> dueRecords(const QList<ContinuityRecord>&, const UserPreferences&, Instant,
                                       const QTimeZone&) const override
    {
        return {};
    }
    bool acknowledge(const ContinuityRecord&, const ReminderOccurrence&, const UserPreferences&, Instant,
                     const QTimeZone&) override
    {
        return false;
    }
    bool restore(const ContinuityRecord&, const ReminderOccurrence&) override { return false; }
    void reload() override {}
};

class InertIdleProjectBook final : public IdleProjectBookInterface
{
public:
    std::unique_ptr<IdleProjectBookInterface> clone() const override;
    std::optional<IdleProjectError> storageError() const override { return std::nullopt; }
    const IdleProjectArchive& archive() const override { return m_archive; }
    void decide(IdleProjectDecision::Kind, const QList<IdleProject>&, const QList<AgentSession>&,
                std::optional<int>, Instant) override
    {}
    void forget(const QString&) override {}
    void setThreshold(int) override {}
    void reload() override {}

private:
    IdleProjectArchive m_archive;
};

class InertIdleProjectDetector final : public IdleProjectDetectorInterface
{
public:
    QList<IdleProject> idleProjects(const QList<AgentSession>&, const QList<IdleProjectDecision>&, int,
                                    Instant) const override
    {
        return {};
    }
    std::optional<Instant> latestActivity(const QString&, const QList<AgentSession>&) const override
    {
        return std::nullopt;
    }
};

class InertConversationFileConnection final : public ConversationFileConnectionInterface
{
public:
    std::unique_ptr<ConversationFileConnectionInterface> clone() const override;
    void prepareSelection(const QString&, ConversationImportFormat, bool) override {}
    void prepareReconfirmation() override {}
    void validatePreview() override {}
    bool commitPreview(Instant, const Save&) override { return false; }
    void refresh(Instant) override {}
    bool saveRefresh(Instant, const Save&) override { return false; }
    void cancelPreview() override {}
    void disconnect() override {}
    bool canRefresh() const override { return false; }
    std::optional<QString> selectedURL() const override { return std::nullopt; }
    std::optional<QString> previewURL() const override { return std::nullopt; }
};

class InertLiveTaskDetailBuilder final : public LiveTaskDetailBuilderInterface
{
public:
    QList<LiveTaskDetail> make(const QList<AgentSession>&, const QHash<QString, CodexActivitySnapshot>&,
                               Instant, const QHash<QString, CodexModelConfiguration>&,
                               const QHash<QString, WorkBuddyActivitySnapshot>&,
                               const QList<AgentHookSessionObservation>&,
                               const std::optional<OpenCodeActivityEvidence>&,
                               const std::optional<DeepSeekHarnessActivityEvidence>&) const override
    {
        return {};
    }
    SessionPhase phase(const LiveTaskDetail& task, Instant) const override { return task.phase; }
};

class InertAgentPanelOverviewBuilder final : public AgentPanelOverviewBuilderInterface
{
public:
    QList<AgentPanelOverview> make(const QList<AgentPanelInput>&, const QList<UsageSnapshot>&,
                                   const QList<LiveTaskDetail>&, Instant) const override
    {
        return {};
    }
};

} // namespace ferrolune
