#pragma once

#include "app/store/OfficialHookControllerInterface.h"
#include "core/hooks/AgentHookInstaller.h"
#include "core/hooks/OfficialHookReads.h"
#include "core/sessions/gate/DirectoryReadGate.h"

#include <QHash>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace ferrolune {

// The application's official hook connections: resolves where the agents' configurations and
// the hook data root lie, drains the relayed events of the enabled agents once a second while the
// store observes, publishes them as session rows, notification observations and quota samples,
// and carries out the user's previews, applies and pauses one at a time. Main thread only.
class OfficialHookController final : public OfficialHookControllerInterface
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(std::optional<AgentConfigPlan> pendingPlan READ pendingPlan NOTIFY pendingPlanChanged)
    Q_PROPERTY(QList<AgentSession> sessionRows READ sessionRows NOTIFY sessionRowsChanged)
    Q_PROPERTY(QList<AgentHookSessionObservation> observations READ observations NOTIFY observationsChanged)
    Q_PROPERTY(QList<AgentHookSessionObservation> notificationObservations READ notificationObservations
                   NOTIFY notificationObservationsChanged)
    Q_PROPERTY(QList<AgentHookQuotaObservation> quotaSamples READ quotaSamples NOTIFY quotaSamplesChanged)
    Q_PROPERTY(std::optional<QString> selectedQuotaID READ selectedQuotaID NOTIFY selectedQuotaIDChanged)
    Q_PROPERTY(std::optional<UsageSnapshot> usageSnapshot READ usageSnapshot NOTIFY usageSnapshotChanged)
    Q_PROPERTY(Registrations registrations READ registrations NOTIFY registrationsChanged)

public:
    using Context = OfficialHookReads::Context;
    using Registration = OfficialHookReads::Registration;
    using Registrations = std::map<AgentHookProvider, Registration>;
    using Clock = std::function<Instant()>;
    // Shown while a paused provider's pause could not be saved.
    static constexpr const char* pauseFailureMessage =
        "已暂停本次会话的事件读取，但暂停设置未能保存。重开 Ferrolune 后可能恢复采集，请重试。";
    using Uptime = std::function<double()>;
    // How a poll reads the data root off the main thread; OfficialHookReads::readBatch unless a test
    // holds a read in flight.
    using ReadBatch = std::function<decltype(OfficialHookReads::readBatch)>;

    // Where the set-up is read from: the bundle beside the relay tool, the data directory (its
    // real path), the user's home as $HOME spells it and the process environment.
    struct Location
    {
        QString bundle;
        QString dataDirectory;
        QString home;
        std::map<std::string, std::string> environment;
    };

    // Never fails: an unusable set-up leaves the controller inert with the path message in error.
    OfficialHookController(Location location, bool automaticallyPolls, Clock now = &currentInstant,
                           Uptime uptime = {}, ReadBatch readBatch = {}, QObject* parent = nullptr);
    ~OfficialHookController() override;
    Q_DISABLE_COPY_MOVE(OfficialHookController)

    // The bundle of this process: the executable's directory in the build tree, else
    // <prefix>/libexec/ferrolune.
    static QString applicationBundle();
    static std::map<std::string, std::string> environmentOf(const QHash<QString, QString>& environment);

    void configure(bool sessionsEnabled, bool usageEnabled, bool active) override;
    QCoro::Task<void> disconnect(AgentHookProvider provider) override;
    bool isEnabled(AgentHookProvider provider) const override;
    bool isQuotaEnabled(AgentHookProvider provider) const override;
    QList<AgentHookSessionObservation> observations() const override { return m_observations; }
    QList<AgentHookSessionObservation> notificationObservations() const override
    {
        return m_notificationObservations;
    }
    QList<AgentSession> sessionRows() const override { return m_sessionRows; }
    std::optional<UsageSnapshot> usageSnapshot() const override { return m_usageSnapshot; }
    // The first provider's failure, in the providers' order.
    std::optional<QString> error() const;
    bool hasError() const override { return error().has_value(); }
    std::optional<QString> error(AgentHookProvider provider) const override;
    bool isBusy() const override { return m_isBusy; }
    std::optional<AgentConfigPlan> pendingPlan() const override { return m_pendingPlan; }
    std::optional<QUrl> lastBackupURL(AgentHookProvider provider) const override;
    QList<AgentHookQuotaObservation> quotaSamples() const override { return m_quotaSamples; }
    std::optional<QString> selectedQuotaID() const override { return m_selectedQuotaID; }
    void selectQuota(const std::optional<QString>& id) override;
    QCoro::Task<void> preview(AgentHookProvider provider, bool enableQuota, bool removing) override;
    void cancelPreview() override;
    QCoro::Task<void> applyPending(bool backupConsent) override;

    const Registrations& registrations() const { return m_registrations; }
    // The set-up; none when the controller is inert.
    const std::optional<Context>& context() const { return m_context; }
    // One poll now, whatever the gate says; the polling loop's step, for tests.
    void pollNow() { poll(true); }
    // How many polls read the data root, rather than being let off by the change gate.
    quint64 readCount() const { return m_readCount; }

Q_SIGNALS:
    void isBusyChanged();
    void errorChanged();
    void pendingPlanChanged();
    void lastBackupURLChanged();
    void sessionRowsChanged();
    void observationsChanged();
    void notificationObservationsChanged();
    void quotaSamplesChanged();
    void selectedQuotaIDChanged();
    void usageSnapshotChanged();
    void registrationsChanged();
    // A poll came back, merged or dropped.
    void pollFinished();

private:
    using Worker = OfficialHookReads::Worker;
    using Batch = OfficialHookReads::Batch;
    using Generation = quint64;

    // The computed change behind pendingPlan.
    struct Preview
    {
        Context context;
        AgentConfigPlan configuration;
        std::optional<AgentHookInstallPlan> installer;
    };

    void setUp(const Location& location);
    void resetLive();
    void resetLive(AgentHookProvider provider);
    void updatePolling();
    void poll(bool force);
    void merge(std::optional<Batch> batch, Generation pollID,
               const std::map<AgentHookProvider, Generation>& providerPollIDs, Instant now);
    void publish(Instant now, bool registrationChanged);
    void pollingStep();
    // Starts an operation on `provider`: a new id, busy, no error of the provider. Returns the id
    // the result must still match.
    Generation beginOperation(AgentHookProvider provider);
    // Whether a result of `operation` may still be applied.
    bool current(Generation operation);
    QCoro::Task<void> finishQueuedDisconnects();

    void setError(AgentHookProvider provider, std::optional<QString> error);
    void setBusy(bool busy);
    void setPendingPlan(std::optional<Preview> preview);
    void setRegistration(AgentHookProvider provider, const Registration& registration);

    // Each provider's failure and backup, so that no card shows another agent's.
    std::map<AgentHookProvider, QString> m_errors;
    bool m_isBusy = false;
    std::optional<AgentConfigPlan> m_pendingPlan;
    std::map<AgentHookProvider, QUrl> m_lastBackupURLs;
    QList<AgentSession> m_sessionRows;
    QList<AgentHookSessionObservation> m_observations;
    QList<AgentHookSessionObservation> m_notificationObservations;
    QList<AgentHookQuotaObservation> m_quotaSamples;
    std::optional<QString> m_selectedQuotaID;
    std::optional<UsageSnapshot> m_usageSnapshot;
    Registrations m_registrations;

    std::optional<Context> m_context;
    std::map<std::string, std::string> m_environment;
    bool m_automaticallyPolls;
    Clock m_now;
    Uptime m_uptime;
    ReadBatch m_readBatch;
    std::shared_ptr<DirectoryReadGate> m_readGate;
    // The registrations of the last reads, kept while their records do not change.
    std::shared_ptr<OfficialHookReadsMemo> m_readMemo = std::make_shared<OfficialHookReadsMemo>();
    std::optional<Preview> m_previewContext;
    // Generations: each new value is larger than every earlier one.
    Generation m_nextGeneration = 1;
    Generation m_operationID = 0;
    Generation m_pollID = 0;
    std::map<AgentHookProvider, Generation> m_providerPollIDs;
    QTimer m_pollTimer;
    bool m_pollingWanted = false;
    bool m_polling = false;
    bool m_forceNextRead = true;
    quint64 m_readCount = 0;
    bool m_sessionsEnabled = false;
    bool m_usageEnabled = false;
    bool m_active = false;
    Instant m_boundary;
    std::map<AgentHookProvider, Instant> m_boundaries;
    std::map<AgentHookProvider, Worker> m_workers;
    bool m_explicitQuotaSelection = false;
    std::set<AgentHookProvider> m_blockedProviders;
    std::set<AgentHookProvider> m_queuedDisconnects;
    std::set<AgentHookProvider> m_pausePersistenceFailures;
};

} // namespace ferrolune
