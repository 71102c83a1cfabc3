#pragma once

#include "app/store/AccountUsageControllerInterface.h"
#include "core/model/TaskCancellation.h"
#include "core/usage/AccountUsageReader.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>

namespace ferrolune {

// Keeps the vendor quota connections of WorkBuddy and Kimi Code: one read at a time per
// provider, periodic reads at most once a minute, results of stopped reads dropped. The Kimi
// Code switch is kept in "account-usage-preferences.json" of the data directory.
class AccountUsageController final : public AccountUsageControllerInterface
{
    Q_OBJECT

public:
    // `clock` gives seconds on a clock the user cannot set back (the throttle's).
    AccountUsageController(const QString& dataDirectory, AccountUsageReader reader,
                           std::function<double()> clock, QObject* parent = nullptr);
    ~AccountUsageController() override;
    Q_DISABLE_COPY_MOVE(AccountUsageController)

    static constexpr qint64 maximumPreferencesBytes = 4095;
    static constexpr double refreshInterval = 60;

    void configure(bool active) override;
    void refresh(const AgentProvider& provider) override;
    void refreshAll() override;
    void setKimiEnabled(bool enabled) override;
    void setWorkBuddyEnabled(bool enabled) override;
    QHash<AgentProvider, AccountUsageState> states() const override { return m_states; }
    QList<UsageSnapshot> snapshots() const override;
    bool isAvailable(const AgentProvider& provider) const override;

    // The message and recovery a failed read of `provider` shows.
    static std::pair<QString, std::optional<AccountUsageRecovery>> failure(const AgentProvider& provider,
                                                                           std::exception_ptr error);

private:
    void loadPreferences();
    // Throws when the switch cannot be stored.
    void savePreferences(bool kimiCodeEnabled) const;
    void stop(const AgentProvider& provider);
    void apply(const AgentProvider& provider, QUuid generation, std::optional<UsageSnapshot> snapshot,
               std::exception_ptr error);
    static QCoro::Task<> runRead(std::weak_ptr<AccountUsageController*> controller, AccountUsageReader reader,
                                 AgentProvider provider, QUuid generation,
                                 QPointer<TaskCancellation> cancellation);

    QHash<AgentProvider, AccountUsageState> m_states;
    // The cancel flag of each read in flight; an entry exists exactly while one runs.
    QHash<AgentProvider, QPointer<TaskCancellation>> m_tasks;
    QHash<AgentProvider, QUuid> m_generations;
    QHash<AgentProvider, double> m_lastAttempts;
    AccountUsageReader m_reader;
    QString m_preferencesPath;
    bool m_preferencesBlocked = false;
    bool m_active = false;
    std::function<double()> m_clock;
    // Reads in flight hold it weakly, so a result arriving after destruction is dropped.
    std::shared_ptr<AccountUsageController*> m_lifetime;
};

} // namespace ferrolune
