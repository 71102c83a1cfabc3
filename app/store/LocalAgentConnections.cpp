/*
 * Assembles an agent's connection card from several live sources and writes a text report on the
 * connections. localConnection picks one of three builders by the catalog's reader: Codex from the
 * session readings, directory agents from directory and account states merged, and the rest from
 * the cards stored in m_connections. The WorkBuddy methods update that stored card as a read
 * starts, succeeds, fails or stops, and pass it to setLocalConnection, which announces changes.
 * Pause and installation are worked out again on each request, so a stored value for them does not
 * last.
 */
#include "app/store/LocalAgentConnections.h"

#include "app/store/SessionSources.h"
#include "core/codex/CodexInstallation.h"
#include "core/hooks/AgentHookProviderMapping.h"
#include "core/localization/LuneL.h"
#include "core/model/AgentCatalog.h"
#include "core/sessions/common/AgentIntegration.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/workbuddy/WorkBuddyReadOnlyClient.h"

#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

QString truth(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

QString latin(std::string_view name)
{
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The feature names of the agent's own connection card, in the interface language.
QStringList cardFeatures(const AgentProvider& provider)
{
    QStringList features;
    for (const QString& feature : AgentCatalog::descriptor(provider).cardFeatures)
        features.append(LuneL(feature));
    return features;
}

} // namespace

LocalAgentConnections::LocalAgentConnections(Uses uses, QObject* parent)
    : QObject(parent), m_uses(std::move(uses))
{}

// Stores a card and signals only if it differs from the stored one. The WorkBuddy methods can
// therefore submit a whole card each time without causing needless updates.
void LocalAgentConnections::setLocalConnection(const LocalAgentConnection& connection)
{
    const auto current = m_connections.constFind(connection.provider);
    if (current != m_connections.constEnd() && *current == connection)
        return;
    m_connections.insert(connection.provider, connection);
    Q_EMIT localConnectionsChanged();
}

bool LocalAgentConnections::observationOff() const
{
    const ObservationState& observation = m_uses.observation;
    // Switching off just one kind of observation is not enough here: with sessions off and usage
    // on, the result is false unless observation is suspended.
    return observation.suspended || (!observation.sessionsEnabled && !observation.usageEnabled);
}

bool LocalAgentConnections::installationFound(const AgentProvider& provider) const
{
    // Kept in a local so that the iterator and the end it is compared with belong to the same
    // container.
    const auto installations = m_uses.directoryController.installations();
    const auto found = installations.constFind(provider);
    return found != installations.cend() &&
           (found->applicationFound || found->commandFound || found->dataFound);
}

LocalAgentConnection LocalAgentConnections::localConnection(const AgentProvider& provider,
                                                            bool inspectInstallation) const
{
    // The codex reader ignores inspectInstallation. For the other two it permits an additional
    // installation check beyond the directory controller's findings.
    const AgentDescriptor::Reader reader = AgentCatalog::descriptor(provider).reader;
    if (reader == AgentDescriptor::Reader::codex)
        return codexConnection();
    if (reader == AgentDescriptor::Reader::sessionDirectory)
        return directoryConnection(provider, inspectInstallation);
    return storedConnection(provider, inspectInstallation);
}

LocalAgentConnection LocalAgentConnections::codexConnection() const
{
    const SourceReadings::Codex codex = m_uses.sessions.readings().codex;
    LocalAgentConnection connection(AgentProvider::codex);
    connection.isSupported = true;
    // A resolved executable settles the question, so the controller's findings are consulted only
    // without one.
    if (m_uses.codexExecutable) {
        connection.isInstalled = true;
    } else {
        // Codex's data folder alone does not mean there is anything to start.
        const auto installations = m_uses.directoryController.installations();
        const auto found = installations.constFind(AgentProvider::codex);
        connection.isInstalled =
            found != installations.cend() && (found->applicationFound || found->commandFound);
    }
    connection.isEnabled = codex.enabled;
    connection.isConnected = codex.connected;
    connection.isRefreshing = codex.refreshing;
    // A disabled connection is never shown as paused, whatever the observation state.
    connection.isPaused = connection.isEnabled && observationOff();
    connection.sessionCount = codex.sessionCount;
    connection.lastReadAt = codex.lastReadAt;
    connection.error = codex.error;
    connection.capabilities = cardFeatures(AgentProvider::codex);
    return connection;
}

// Builds one card from two independent readers: the session directory and, for agents with an
// account quota, the account usage controller. Either can make the card enabled, connected or
// refreshing, so the card can be connected through its quota while the directory is not.
LocalAgentConnection LocalAgentConnections::directoryConnection(const AgentProvider& provider,
                                                                bool inspectInstallation) const
{
    const ObservationState& observation = m_uses.observation;
    // The account usage controller reads this directory agent's quota beside its sessions.
    const bool accountQuota =
        AgentCatalog::descriptor(provider).quota == AgentDescriptor::Quota::accountUsage;
    // value() yields a default state for a provider the controller does not list, and agents
    // without an account quota get a default account state. The merges below therefore need no
    // separate branch for a missing reader.
    const LocalDirectoryState directory = m_uses.directoryController.states().value(provider);
    const AccountUsageState account =
        accountQuota ? m_uses.accountUsageController.states().value(provider) : AccountUsageState{};

    LocalAgentConnection connection(provider);
    connection.isSupported = true;
    // The account controller is asked last, and only if the caller allowed inspection and the
    // installation was not found already.
    connection.isInstalled =
        installationFound(provider) ||
        (inspectInstallation && accountQuota && m_uses.accountUsageController.isAvailable(provider));
    connection.isEnabled = directory.enabled || account.enabled;
    connection.isConnected = directory.connected || account.snapshot.has_value();
    connection.isRefreshing = directory.refreshing || account.refreshing;
    if (connection.isEnabled) {
        // Its account quota keeps it live while only usage is observed.
        connection.isPaused = observation.suspended ||
                              (!observation.sessionsEnabled && (!accountQuota || !observation.usageEnabled));
    }
    connection.sessionCount = static_cast<int>(directory.sessions.size());
    // With two read times the later one is shown; with one, that one; with none, the field stays
    // empty.
    if (directory.lastReadAt && account.lastReadAt)
        connection.lastReadAt = std::max(*directory.lastReadAt, *account.lastReadAt);
    else
        connection.lastReadAt = directory.lastReadAt ? directory.lastReadAt : account.lastReadAt;

    const std::optional<QString> directoryError =
        directory.error ? std::optional<QString>(directory.error->message()) : std::nullopt;
    // A choice the file does not hold yet reads as WorkBuddy's does.
    if (directory.unsaved)
        connection.error = *directory.unsaved
                               ? LuneL(u"连接偏好无法保存，请检查本机存储后重试。"_s)
                               : LuneL(u"读取已停止，但断开偏好未能保存；重开可能恢复，请检查本机存储。"_s);
    else if (directoryError && !directoryError->isEmpty())
        connection.error = directoryError;
    else if (!directory.connected)
        connection.error = account.error;

    // Chosen without looking at isConnected, so the quota text is also set on a card where neither
    // reader is connected.
    if (!directory.connected)
        connection.connectedDetail = LuneL(u"已连接 · 账户额度"_s);
    else if (account.snapshot)
        connection.connectedDetail = LuneL(u"已连接 · 目录与额度"_s);
    else
        connection.connectedDetail = LuneL(u"已连接 · 只读目录"_s);
    connection.capabilities = {AgentIntegration::capabilities(provider)};
    return connection;
}

// Starts from the stored card, or a blank one if none was stored, and overwrites the fields that
// depend on the present moment. The result is a copy; nothing is written back to m_connections.
LocalAgentConnection LocalAgentConnections::storedConnection(const AgentProvider& provider,
                                                             bool inspectInstallation) const
{
    const bool workBuddy = provider == AgentProvider::workBuddy;
    LocalAgentConnection connection = m_connections.value(provider, LocalAgentConnection(provider));
    connection.isPaused = workBuddy && connection.isEnabled && observationOff();
    connection.isSupported = workBuddy;
    connection.isInstalled = installationFound(provider) ||
                             (workBuddy && inspectInstallation && WorkBuddyReadOnlyClient::applicationURL());
    // Agents other than WorkBuddy are reported as unsupported: they keep their stored state and
    // the installation result but list no capabilities.
    if (!workBuddy) {
        connection.capabilities.clear();
        return connection;
    }
    connection.capabilities = cardFeatures(provider);
    const AccountUsageState account = m_uses.accountUsageController.states().value(provider);
    // A quota snapshot is enough to count as connected, so this can be true even after a failed
    // read stored false.
    connection.isConnected = connection.isConnected || account.snapshot.has_value();
    connection.isRefreshing = connection.isRefreshing || account.refreshing;
    return connection;
}

void LocalAgentConnections::copyAgentConnectionCheck()
{
    m_uses.clipboard.setText(agentConnectionCheck());
}

// Builds the report line by line from current state, changing none of the stored cards. One `now`
// serves all hook lines, so their freshness is judged at the same moment.
QString LocalAgentConnections::agentConnectionCheck() const
{
    const SourceReadings readings = m_uses.sessions.readings();
    const SourceReadings::CodexLive& live = readings.codexLive;
    const Instant now = m_uses.clock.now();
    QString report = m_uses.directoryController.diagnosticReport();

    report += u"\ncodexResolver: "_s +
              CodexInstallation::detect(SessionText::systemHome()).diagnosticSummary() + u"; lastIssue="_s +
              readings.codex.issueCode.value_or(u"none"_s);

    // The desktop app's reports that count now: those whose session the merge decided at a known
    // phase.
    const QHash<QString, LiveTaskDetail>& decided = m_uses.sessions.liveTasksByID();
    const QList<QString> reported = live.runtimeActivities.keys();
    // Counts reported IDs, not decided tasks. If three IDs are reported, one has no decided task
    // and one is at an unknown phase, fresh is 1.
    const auto fresh = std::count_if(reported.cbegin(), reported.cend(), [&](const QString& id) {
        const auto task = decided.constFind(id);
        return task != decided.cend() && task->phase != SessionPhase::unknown;
    });
    report += u"\ncodex-runtime: health="_s + latin(rawValue(live.runtimeHealth)) + u"; watched="_s +
              QString::number(live.runtimeIDs.size()) + u"; fresh="_s + QString::number(fresh) +
              u"; issue="_s + live.runtimeIssue.value_or(u"none"_s);

    const QList<UsageSnapshot>& usage = m_uses.sessions.usage();
    for (const AgentProvider& provider :
         {AgentProvider::codex, AgentProvider::workBuddy, AgentProvider::kimiCode}) {
        // Uses the same builder as the cards, so the report agrees with their merged state. The
        // error is reduced to true or false here; its text is left out.
        const LocalAgentConnection connection = localConnection(provider, true);
        const bool quotaReadable =
            std::any_of(usage.cbegin(), usage.cend(), [&](const UsageSnapshot& snapshot) {
                // Demo snapshots and snapshots without windows do not count, so quotaReadable
                // needs at least one real quota window for this provider.
                return snapshot.provider == provider && !snapshot.isDemo && !snapshot.windows.isEmpty();
            });
        report += u'\n' + provider.rawValue() + u": enabled="_s + truth(connection.isEnabled) +
                  u"; connected="_s + truth(connection.isConnected) + u"; issue="_s +
                  truth(connection.error.has_value()) + u"; quotaReadable="_s + truth(quotaReadable);
    }

    const OfficialHookControllerInterface& hooks = m_uses.officialHookController;
    const QList<AgentHookSessionObservation> observations = hooks.observations();
    // The controller has one error flag for all hooks, so the same issue value appears on each
    // hook line and does not tell which provider failed.
    const QString hookIssue = truth(hooks.hasError());
    for (const AgentHookProvider hook : allCases<AgentHookProvider>()) {
        const auto freshEvents = std::count_if(observations.cbegin(), observations.cend(),
                                               [&](const AgentHookSessionObservation& seen) {
                                                   return seen.provider == hook && seen.isFresh(now);
                                               });
        // quotaOptIn is reported beside enabled because the two are separate switches.
        report += u'\n' + latin(rawValue(hook)) + u"-official: enabled="_s + truth(hooks.isEnabled(hook)) +
                  u"; quotaOptIn="_s + truth(hooks.isQuotaEnabled(hook)) + u"; freshEvents="_s +
                  QString::number(freshEvents) + u"; issue="_s + hookIssue;
    }

    const OpenCodeServerControllerInterface& openCode = m_uses.openCodeServerController;
    report += u"\nopencode-server: enabled="_s + truth(openCode.enabled()) + u"; version="_s +
              openCode.version().value_or(u"unknown"_s) + u"; issue="_s + truth(openCode.error().has_value());
    return report;
}

// A background read of a connected or failed card shows no progress.
void LocalAgentConnections::showWorkBuddyReadStarted(bool force)
{
    LocalAgentConnection entry =
        m_connections.value(AgentProvider::workBuddy, LocalAgentConnection(AgentProvider::workBuddy));
    // Without force, progress appears only on a card that is neither connected nor failed, such as
    // before the first read.
    if (!force && (entry.isConnected || entry.error))
        return;
    entry.isEnabled = true;
    entry.isRefreshing = true;
    // A forced read clears the old error at once, so the card does not show a failure and progress
    // together.
    if (force)
        entry.error.reset();
    setLocalConnection(entry);
}

// Marks the card connected after a successful read. The count and read time come from the session
// readings, so those must already hold the finished read when this is called.
void LocalAgentConnections::showWorkBuddyRead(bool changed, bool force)
{
    LocalAgentConnection entry =
        m_connections.value(AgentProvider::workBuddy, LocalAgentConnection(AgentProvider::workBuddy));
    // A background read that found nothing new leaves a healthy card alone, including its
    // lastReadAt. A card still refreshing, disconnected or carrying an error goes on, so that
    // state is cleared even if no data changed.
    if (!force && !changed && entry.isConnected && !entry.isRefreshing && !entry.error)
        return;
    const SourceReadings::WorkBuddy archive = m_uses.sessions.readings().workBuddy;
    entry.isEnabled = true;
    entry.isConnected = true;
    entry.isRefreshing = false;
    entry.sessionCount = archive.sessionCount;
    entry.lastReadAt = archive.lastReadAt;
    entry.error.reset();
    setLocalConnection(entry);
}

// Records a failed read but keeps the enabled flag, session count and last read time, so the card
// still shows what the last successful read found.
void LocalAgentConnections::showWorkBuddyReadFailed(const QString& message)
{
    LocalAgentConnection entry =
        m_connections.value(AgentProvider::workBuddy, LocalAgentConnection(AgentProvider::workBuddy));
    // Repeated failures with the same message stop here; a different message is still stored and
    // announced.
    if (!entry.isRefreshing && !entry.isConnected && entry.error == message)
        return;
    entry.isRefreshing = false;
    entry.isConnected = false;
    entry.error = message;
    setLocalConnection(entry);
}

void LocalAgentConnections::markWorkBuddyStopped()
{
    // Takes the merged card, which may be connected or refreshing because of the account, so both
    // flags are cleared before storing. Enabled and error keep their values. A remaining quota
    // snapshot makes localConnection report connected again.
    LocalAgentConnection connection = localConnection(AgentProvider::workBuddy, true);
    connection.isConnected = false;
    connection.isRefreshing = false;
    setLocalConnection(connection);
}

} // namespace ferrolune
