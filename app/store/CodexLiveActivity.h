#pragma once

#include "app/store/ObservationState.h"
#include "app/store/StoreClock.h"
#include "app/store/StoreServices.h"
#include "core/codex/CodexModelConfiguration.h"
#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/codex/ipc/CodexRuntimeHealth.h"
#include "core/codex/ipc/CodexRuntimeObserver.h"
#include "core/codex/resources/AgentResourceSnapshot.h"
#include "core/codex/resources/CodexResourceObserving.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

namespace ferrolune {

class CodexConnection;

// Codex live activity: the session-log watcher, the desktop IPC follow and the process sampler.
class CodexLiveActivity final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ferrolune::CodexRuntimeHealth codexRuntimeHealth READ codexRuntimeHealth NOTIFY
                   codexRuntimeHealthChanged)
    Q_PROPERTY(std::optional<ferrolune::AgentResourceSnapshot> codexResources READ codexResources NOTIFY
                   codexResourcesChanged)
    Q_PROPERTY(
        std::optional<QString> codexRuntimeIssue READ codexRuntimeIssue NOTIFY codexRuntimeIssueChanged)

public:
    using Snapshots = QHash<QString, CodexActivitySnapshot>;

    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        const ObservationState& observation;
        CodexConnection& codex;
        StoreClock& clock;
        decltype(StoreServices::codexExecutable) codexExecutable;
        decltype(StoreServices::environment) environment;
        decltype(StoreServices::codexActivityFactory) codexActivityFactory;
        decltype(StoreServices::codexResourceFactory) codexResourceFactory;
    };

    explicit CodexLiveActivity(Uses uses, QObject* parent = nullptr);
    ~CodexLiveActivity() override;
    Q_DISABLE_COPY_MOVE(CodexLiveActivity)

    CodexRuntimeHealth codexRuntimeHealth() const { return m_runtimeHealth; }
    const std::optional<AgentResourceSnapshot>& codexResources() const { return m_resources; }
    const QHash<QString, CodexModelConfiguration>& codexModelConfigurations() const
    {
        return m_modelConfigurations;
    }
    // Session id → fused live activity.
    const Snapshots& codexActivities() const { return m_activities; }
    const Snapshots& codexRuntimeActivities() const { return m_runtimeActivities; }
    // The conversations the desktop client follows, in priority order.
    const QStringList& codexRuntimeIDs() const { return m_runtimeIDs; }
    const std::optional<QString>& codexRuntimeIssue() const { return m_runtimeIssue; }
    bool observing() const { return m_activityObserver != nullptr; }
    QUuid activityGeneration() const { return m_generation; }

    // An absolute CODEX_HOME as written, else ~/.codex.
    QString codexHome() const;
    void setCodexModelConfigurations(QHash<QString, CodexModelConfiguration> configurations);
    // Starts the observers once, then hands the watcher these logs (session id → log file).
    void observeCodexActivity(const QHash<QString, QString>& activityFiles);
    // Chooses the conversations the desktop client follows; `rearm` are followed afresh.
    void updateCodexRuntimeSelection(const QStringList& rearm);
    // The session the user selected, followed first; chooses again.
    void followSelection(std::optional<QString> sessionID);
    void stopCodexActivity();

    QString codexRuntimeStatusLabel() const;
    bool codexRuntimeNeedsAttention() const;
    void recoverCodexRuntime();

Q_SIGNALS:
    void codexRuntimeHealthChanged();
    void codexResourcesChanged();
    void codexModelConfigurationsChanged();
    void codexActivitiesChanged();
    void codexRuntimeIssueChanged();

private:
    // Moves an observer's report to the main thread; it runs only while the observers that
    // sent it are current and Codex is connected.
    template <typename Step> void post(QUuid generation, Step step);
    void startObservers();
    void handleFileActivities(const Snapshots& snapshots);
    void handleRuntimeActivities(const Snapshots& snapshots);
    void handleActivityHint(const QString& sessionID);
    void handleHealth(CodexRuntimeHealth health);
    void publishCodexActivities();
    void assignActivities(Snapshots activities);
    void setRuntimeHealth(CodexRuntimeHealth health);
    void setRuntimeIssue(std::optional<QString> issue);
    bool observationLive() const;

    Uses m_uses;
    CodexRuntimeHealth m_runtimeHealth = CodexRuntimeHealth::stopped;
    std::optional<AgentResourceSnapshot> m_resources;
    QHash<QString, CodexModelConfiguration> m_modelConfigurations;
    Snapshots m_activities;
    Snapshots m_fileActivities;
    Snapshots m_runtimeActivities;
    QStringList m_runtimeIDs;
    std::optional<QString> m_selectedSessionID;
    QHash<QString, Instant> m_runtimeHints;
    QHash<QString, Instant> m_runtimeWriteHints;
    std::optional<QString> m_runtimeIssue;
    std::optional<Instant> m_lastRecoveryAt;
    QUuid m_generation = QUuid::createUuid();
    std::unique_ptr<CodexActivityObserving> m_activityObserver;
    std::unique_ptr<CodexRuntimeObserver> m_runtimeObserver;
    std::unique_ptr<CodexResourceObserving> m_resourceObserver;
};

} // namespace ferrolune
