#pragma once

#include "app/store/StoreContext.h"
#include "core/codex/CodexActivitySnapshot.h"
#include "core/codex/CodexModelConfiguration.h"
#include "core/codex/CodexRuntimeHealth.h"

#include <QHash>
#include <QObject>

namespace ferrolune {

// Codex live activity: the session-log watcher, the desktop IPC follow and the process sampler.
class CodexLiveActivity final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ferrolune::CodexRuntimeHealth codexRuntimeHealth READ codexRuntimeHealth NOTIFY
                   codexRuntimeHealthChanged)

public:
    explicit CodexLiveActivity(StoreContext& context, QObject* parent = nullptr);
    ~CodexLiveActivity() override;
    Q_DISABLE_COPY_MOVE(CodexLiveActivity)

    CodexRuntimeHealth codexRuntimeHealth() const { return m_runtimeHealth; }
    const QHash<QString, CodexModelConfiguration>& codexModelConfigurations() const
    {
        return m_modelConfigurations;
    }
    // Session id → fused live activity.
    const QHash<QString, CodexActivitySnapshot>& codexActivities() const { return m_activities; }

    void setCodexModelConfigurations(QHash<QString, CodexModelConfiguration> configurations);
    // Follows the session logs of the listed sessions (session id → log file).
    void observeCodexActivity(const QHash<QString, QString>& activityFiles);
    // TODO(#22): choose the conversations the desktop IPC follows.
    void updateCodexRuntimeSelection(const QStringList& rearm);
    // TODO(#22): stop the watcher, the IPC follow and the sampler.
    void stopCodexActivity();

Q_SIGNALS:
    void codexRuntimeHealthChanged();
    void codexModelConfigurationsChanged();
    void codexActivitiesChanged();

private:
    StoreContext& m_context;
    CodexRuntimeHealth m_runtimeHealth = CodexRuntimeHealth::stopped;
    QHash<QString, CodexModelConfiguration> m_modelConfigurations;
    QHash<QString, CodexActivitySnapshot> m_activities;
    // TODO(#22): codexResources and the resource sampler once AgentResourceSnapshot has landed.
    std::unique_ptr<CodexActivityObserving> m_activityObserver;
};

} // namespace ferrolune
