#pragma once

#include "app/panel/PanelStore.h"
#include "core/panel/AgentPanelInput.h"

#include <functional>

namespace ferrolune::test {

// The store as the panel sees it, fed from the demo fixtures: in demo mode it shows examples and
// no tasks; otherwise the fixture sessions are live tasks (not demo data) whose evidence holds at
// every instant asked about. Records the operations the panel calls.
class FakePanelStore : public PanelStore
{
    Q_OBJECT
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY changed)
    Q_PROPERTY(bool needsAttention READ needsAttention WRITE setNeedsAttention NOTIFY changed)

public:
    using TaskSource = std::function<QList<LiveTaskDetail>(Instant at)>;

    explicit FakePanelStore(QObject* parent = nullptr);

    // The fixture sessions, running ones running, observed a second before `at`.
    static QList<LiveTaskDetail> fixtureTasks(Instant at);
    // A running task of `provider`, observed a second before `at`.
    static LiveTaskDetail runningTask(const QString& id, const QString& provider, const QString& title,
                                      Instant at);

    PanelStoreState state(Instant at) const override;
    void showPage(WorkbenchPage page) override;
    void showUsageTrend() override;
    void openSession(const QString& id) override;
    void refreshCodexWhenChanged(double changed, double idle) override;
    void openRecord(const QString& id) override;
    void openIdleProjects() override;
    void setContinuityFilter(const QString& filter) override;
    void setSelectedIdleProjectID(const QString& id) override;
    void showConnections() override;
    void showSettings() override;
    void recoverCodexRuntime() override;
    void openSourceAgent(const QString& id) override;
    void readDeepSeekHarnessBalance() override;
    // Announces the change at once.
    void requestTurn() override;

    bool demo() const { return m_demo; }
    void setDemo(bool demo);
    bool needsAttention() const { return m_base.codexRuntimeNeedsAttention; }
    void setNeedsAttention(bool needs);
    // Flags and counts besides the tasks and rows.
    void setBase(PanelStoreState base);
    void setTasks(TaskSource tasks);
    // Replaces the fixture tasks by running tasks of these agents, `count` each.
    Q_INVOKABLE void useRunningTasks(const QStringList& providers, int count = 1);
    // A fresh Codex process sample at every instant asked about.
    Q_INVOKABLE void sampleCodexResources(double cpuPercent, double memoryBytes);
    // One more running task, with its title shown as it stands.
    Q_INVOKABLE void addRunningTask(const QString& id, const QString& provider, const QString& title);

    // Every operation called, in order, as "name" or "name:argument" ("showPage:用量").
    QStringList writes;
    // Whether the live tasks' sessions are listed (they get a source action and back the
    // agent's first session).
    bool listsSessions = true;
    QList<WorkbenchPage> shownPages;
    QStringList openedSessions;
    int codexRefreshes = 0;

private:
    void record(const QString& operation, const QString& argument = {});

    bool m_demo = true;
    PanelStoreState m_base;
    TaskSource m_tasks;
    std::optional<AgentResourceSnapshot> m_sample;
};

} // namespace ferrolune::test
