/*
 * Builds the panel's inputs and overview rows from the live tasks it is handed and from the
 * current state of the sources. The path runs from panelOverview() to panelInputs(), which picks
 * the agents with a running task, and on to panelInput(), which combines connection, runtime and
 * quota state for one agent. One SourceReadings is taken per pass and handed down, so the agents
 * of a pass are judged by the same Codex and WorkBuddy readings. Demo mode yields empty lists.
 */
#include "app/store/PanelFeed.h"

#include "app/store/LocalAgentConnections.h"
#include "app/store/SessionSources.h"
#include "core/hooks/AgentHookProviderMapping.h"
#include "core/model/AgentCatalog.h"

#include <QSet>
#include <algorithm>

namespace ferrolune {

PanelFeed::PanelFeed(Uses uses, QObject* parent) : QObject(parent), m_uses(uses) {}

std::optional<AgentResourceSnapshot> PanelFeed::codexResources(Instant date) const
{
    const SourceReadings readings = m_uses.sessions.readings();
    // Without a connection even a sample still inside its window is withheld.
    if (!readings.codex.connected)
        return std::nullopt;
    return resourcesAt(readings.codexLive.resources, date);
}

std::optional<AgentResourceSnapshot>
PanelFeed::resourcesAt(const std::optional<AgentResourceSnapshot>& sample, Instant date)
{
    if (sample && sample->isFresh(date))
        return sample;
    return std::nullopt;
}

QList<AgentPanelOverview> PanelFeed::panelOverview(const QList<LiveTaskDetail>& tasks, Instant now) const
{
    if (m_uses.sessions.showingDemoData())
        return {};
    return AgentPanelOverview::make(panelInputs(tasks, now), m_uses.sessions.usage(), tasks, now);
}

QList<AgentPanelInput> PanelFeed::panelInputs(const QList<LiveTaskDetail>& tasks, Instant now) const
{
    // Repeated from panelOverview() because this method is public and can be called on its own.
    if (m_uses.sessions.showingDemoData())
        return {};
    const SourceReadings readings = m_uses.sessions.readings();
    QSet<AgentProvider> imported;
    for (const AgentSession& session : readings.importedSessions) {
        if (!session.isDemo)
            imported.insert(session.provider);
    }
    // A list rather than a set, because the rows follow task order: running tasks of agents A, B,
    // A give A, B.
    QList<AgentProvider> active;
    for (const LiveTaskDetail& task : tasks) {
        if (task.phase == SessionPhase::running && !active.contains(task.provider))
            active.append(task.provider);
    }
    QList<AgentPanelInput> inputs;
    for (const AgentProvider& agent : active)
        inputs.append(panelInput(agent, imported.contains(agent), readings, now));
    return inputs;
}

LocalAgentConnection PanelFeed::panelConnection(const AgentProvider& agent,
                                                const SourceReadings& readings) const
{
    // WorkBuddy is the exception: its switch is read from its archive, so its connection is put
    // together below from the stored one, or from a blank one when none is stored.
    if (agent != AgentProvider::workBuddy)
        return m_uses.localAgents.localConnection(agent, false);
    const auto& connections = m_uses.localAgents.localConnections();
    LocalAgentConnection connection = connections.value(agent, LocalAgentConnection(agent));
    const ObservationState& observation = m_uses.observation;
    connection.isEnabled = readings.workBuddy.enabled;
    // Observing either sessions or usage is enough to keep it unpaused; a disabled connection is
    // not marked paused. panelInput() may still replace this value once it knows the runtime and
    // quota switches.
    connection.isPaused =
        connection.isEnabled &&
        (observation.suspended || (!observation.sessionsEnabled && !observation.usageEnabled));
    return connection;
}

AgentPanelInput PanelFeed::panelInput(const AgentProvider& agent, bool imported,
                                      const SourceReadings& readings, Instant now) const
{
    const ObservationState& observation = m_uses.observation;
    const SourceReadings::Codex& codex = readings.codex;
    const DeepSeekHarnessServiceControllerInterface& harness = m_uses.deepSeekHarnessServiceController;
    const OpenCodeServerControllerInterface& openCode = m_uses.openCodeServerController;
    const auto& accounts = m_uses.sessions.accountUsageStates();
    const auto account = accounts.constFind(agent);
    // An agent without an account state has no iterator to dereference, so each use of `account`
    // below is guarded by this flag.
    const bool hasAccount = account != accounts.cend();

    const AgentDescriptor descriptor = AgentCatalog::descriptor(agent);
    AgentPanelInput input;
    input.connection = panelConnection(agent, readings);
    const std::optional<AgentHookProvider> hookProvider = agentHookProvider(agent);
    const bool hookOn = hookProvider && m_uses.officialHookController.isEnabled(*hookProvider);
    const bool openCodeOn =
        descriptor.liveStatus == AgentDescriptor::LiveStatus::openCodeServer && openCode.enabled();
    const bool isHarness = descriptor.liveStatus == AgentDescriptor::LiveStatus::harnessService;
    const bool harnessCase = isHarness && harness.enabled();
    // Evidence is asked for only while the harness is enabled, so a switched-off harness can be
    // neither fresh nor idle below.
    const std::optional<DeepSeekHarnessActivityEvidence> evidence =
        harnessCase ? harness.activityEvidence() : std::nullopt;
    // The evidence's own window, the one its tasks' phases were decided by.
    const bool evidenceFresh = evidence && evidence->isFresh(now);

    // A harness, hook or server that is on decides by itself. Only an agent read by a reader falls
    // back to its connection's switch; for others the input keeps its default.
    if (harnessCase || hookOn || openCodeOn)
        input.runtimeEnabled = true;
    else if (descriptor.liveStatus == AgentDescriptor::LiveStatus::reader)
        input.runtimeEnabled = input.connection.isEnabled;

    // A harness error is held back only when status reading is limited and the evidence is still
    // fresh. Limited with fresh evidence gives no issue; limited with stale or absent evidence
    // gives one, and so does an error without the limit.
    if (openCodeOn && openCode.error())
        input.runtimeIssue = true;
    else if (harnessCase && harness.error())
        input.runtimeIssue = !harness.statusReadLimited() || !evidenceFresh;
    // Idle has to be shown by fresh evidence that lists no running IDs; missing or stale evidence
    // leaves this false.
    input.runtimeIdle = evidence && evidenceFresh && evidence->runningIDs.isEmpty();
    input.runtimePaused = !observation.sessionsEnabled;
    input.quotaPaused = !observation.usageEnabled;
    input.quotaSupported = descriptor.quota != AgentDescriptor::Quota::none;

    if (descriptor.quota == AgentDescriptor::Quota::codexAccount) {
        input.quotaEnabled = codex.enabled;
        input.quotaIssue = codex.error;
        input.quotaRefreshing = codex.refreshing;
    } else if (descriptor.quota == AgentDescriptor::Quota::harnessBalance) {
        input.quotaEnabled = harnessCase;
        input.quotaIssue = harness.balanceError();
        input.quotaRefreshing = harness.balanceRefreshing();
    } else {
        // With a hook in the descriptor, the hook controller's quota switch decides; otherwise
        // there must be an account state and it must be enabled. Error and refreshing come from
        // the account state in both cases.
        input.quotaEnabled = descriptor.quota == AgentDescriptor::Quota::officialHook && descriptor.hook
                                 ? m_uses.officialHookController.isQuotaEnabled(*descriptor.hook)
                                 : hasAccount && account->enabled;
        input.quotaIssue = hasAccount ? account->error : std::nullopt;
        input.quotaRefreshing = hasAccount && account->refreshing;
    }

    // Quota alone keeps a connection live while session observation is off.
    if (input.runtimeEnabled || input.quotaEnabled) {
        // Replaces the pause panelConnection() returned. With sessions off, usage on and quota
        // enabled, the connection stays live; turn usage off as well and it is paused. Suspension
        // pauses it whatever the switches say.
        input.connection.isPaused =
            observation.suspended ||
            (!observation.sessionsEnabled && !(input.quotaEnabled && observation.usageEnabled));
    }
    input.imported = imported;
    if (isHarness)
        input.balance = harness.balance();
    return input;
}

} // namespace ferrolune
