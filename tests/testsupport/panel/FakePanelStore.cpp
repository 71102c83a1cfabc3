#include "tests/testsupport/panel/FakePanelStore.h"

#include "core/demo/DemoFixtures.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace ferrolune::test {

namespace {

// Agents whose quota the store reads.
const QSet<QString> quotaAgents{u"codex"_s, u"workbuddy"_s, u"kimi-code"_s, u"claude"_s,
                                u"deepseek-harness"_s};

} // namespace

FakePanelStore::FakePanelStore(QObject* parent) : PanelStore(parent), m_tasks(fixtureTasks) {}

QList<LiveTaskDetail> FakePanelStore::fixtureTasks(Instant at)
{
    QList<LiveTaskDetail> tasks;
    for (AgentSession session : DemoFixtures::sessions(at)) {
        LiveTaskDetail task = runningTask(session.id, session.provider.rawValue(), session.title, at);
        task.phase = session.phase;
        task.summary = session.summary;
        task.sourceUpdatedAt = session.updatedAt;
        task.runStartedAt = session.updatedAt;
        tasks.append(task);
    }
    return tasks;
}

LiveTaskDetail FakePanelStore::runningTask(const QString& id, const QString& provider, const QString& title,
                                           Instant at)
{
    LiveTaskDetail task;
    task.id = id;
    task.title = title;
    task.provider = AgentProvider(provider);
    task.phase = SessionPhase::running;
    task.runtimeObservedAt = at - 1;
    task.expiresAt = at + 60;
    task.sourceUpdatedAt = at - 1;
    task.runStartedAt = at - 75;
    task.evidenceLabel = u"fixture"_s;
    return task;
}

PanelStoreState FakePanelStore::state(Instant at) const
{
    PanelStoreState state = m_base;
    state.showingDemoData = m_demo;
    if (m_demo)
        return state;
    state.liveTasks = m_tasks(at);
    if (m_sample) {
        state.codexResources = m_sample;
        state.codexResources->observedAt = at;
        state.codexResourcesObservedAt = at;
    }
    QList<AgentPanelInput> inputs;
    QSet<AgentProvider> seen;
    for (const LiveTaskDetail& task : std::as_const(state.liveTasks)) {
        if (seen.contains(task.provider))
            continue;
        seen.insert(task.provider);
        AgentPanelInput input;
        input.connection = LocalAgentConnection(task.provider);
        input.connection.isEnabled = true;
        input.connection.isConnected = true;
        input.runtimeEnabled = true;
        input.quotaSupported = quotaAgents.contains(task.provider.rawValue());
        input.quotaEnabled = true;
        inputs.append(input);
    }
    QList<UsageSnapshot> usage = DemoFixtures::usage(at);
    for (UsageSnapshot& snapshot : usage)
        snapshot.isDemo = false;
    state.overview = AgentPanelOverview::make(inputs, usage, state.liveTasks, at);
    if (state.codexRuntimeNeedsAttention && state.codexRuntimeStatusLabel.isEmpty())
        state.codexRuntimeStatusLabel = u"Codex 实时状态待恢复"_s;
    for (const LiveTaskDetail& task : std::as_const(state.liveTasks)) {
        if (!listsSessions)
            break;
        if (!state.sourceActions.contains(task.id))
            state.sourceActions.insert(
                task.id, SourceOpenAction{task.provider.name(), true, u"fixture source"_s, std::nullopt});
        if (!state.providerSessions.contains(task.provider))
            state.providerSessions.insert(task.provider, task.id);
    }
    return state;
}

void FakePanelStore::record(const QString& operation, const QString& argument)
{
    writes.append(argument.isNull() ? operation : operation + u':' + argument);
}

void FakePanelStore::showPage(WorkbenchPage page)
{
    record(u"showPage"_s, rawValue(page));
    shownPages.append(page);
}

void FakePanelStore::showUsageTrend()
{
    record(u"showUsageTrend"_s);
    shownPages.append(WorkbenchPage::usage);
}

void FakePanelStore::openSession(const QString& id)
{
    record(u"openSession"_s, id);
    openedSessions.append(id);
}

void FakePanelStore::openRecord(const QString& id)
{
    record(u"openRecord"_s, id);
}

void FakePanelStore::openIdleProjects()
{
    record(u"openIdleProjects"_s);
}

void FakePanelStore::setContinuityFilter(const QString& filter)
{
    record(u"setContinuityFilter"_s, filter);
}

void FakePanelStore::setSelectedIdleProjectID(const QString& id)
{
    record(u"setSelectedIdleProjectID"_s, id);
}

void FakePanelStore::showConnections()
{
    record(u"showConnections"_s);
}

void FakePanelStore::showSettings()
{
    record(u"showSettings"_s);
}

void FakePanelStore::recoverCodexRuntime()
{
    record(u"recoverCodexRuntime"_s);
}

void FakePanelStore::openSourceAgent(const QString& id)
{
    record(u"openSourceAgent"_s, id);
}

void FakePanelStore::readDeepSeekHarnessBalance()
{
    record(u"readDeepSeekHarnessBalance"_s);
}

void FakePanelStore::requestTurn()
{
    Q_EMIT changed();
}

void FakePanelStore::refreshCodexWhenChanged(double, double)
{
    ++codexRefreshes;
}

void FakePanelStore::setDemo(bool demo)
{
    if (m_demo == demo)
        return;
    m_demo = demo;
    Q_EMIT changed();
}

void FakePanelStore::setNeedsAttention(bool needs)
{
    if (m_base.codexRuntimeNeedsAttention == needs)
        return;
    m_base.codexRuntimeNeedsAttention = needs;
    Q_EMIT changed();
}

void FakePanelStore::setBase(PanelStoreState base)
{
    m_base = std::move(base);
    Q_EMIT changed();
}

void FakePanelStore::setTasks(TaskSource tasks)
{
    m_tasks = std::move(tasks);
    Q_EMIT changed();
}

void FakePanelStore::useRunningTasks(const QStringList& providers, int count)
{
    setTasks([providers, count](Instant at) {
        QList<LiveTaskDetail> tasks;
        for (const QString& provider : providers) {
            for (int index = 0; index < count; ++index)
                tasks.append(runningTask(provider + u'-' + QString::number(index), provider,
                                         provider + u' ' + QString::number(index + 1), at));
        }
        return tasks;
    });
}

void FakePanelStore::sampleCodexResources(double cpuPercent, double memoryBytes)
{
    m_sample = AgentResourceSnapshot{AgentProvider::codex, cpuPercent,
                                     static_cast<std::uint64_t>(memoryBytes), 1, 0};
    Q_EMIT changed();
}

void FakePanelStore::addRunningTask(const QString& id, const QString& provider, const QString& title)
{
    TaskSource before = m_tasks;
    setTasks([before, id, provider, title](Instant at) {
        QList<LiveTaskDetail> tasks = before(at);
        tasks.append(runningTask(id, provider, title, at));
        return tasks;
    });
}

} // namespace ferrolune::test
