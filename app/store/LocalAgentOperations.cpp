/*
 * Carries out connect, refresh and disconnect for one agent by routing on the reader its catalog
 * descriptor names, and restores the saved WorkBuddy record at start. Codex goes to its own
 * connection and session-directory agents to the directory controller, while WorkBuddy is handled
 * here, with its enabled flag held both in the archive in memory and in the file. WorkBuddy
 * changes reach the interface as a card taken from localConnection, adjusted and handed to
 * setLocalConnection. Connecting needs the file saved first; disconnecting takes effect whether or
 * not it can be saved.
 */
#include "app/store/CodexConnection.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/SessionSources.h"
#include "app/store/WorkBuddySource.h"
#include "core/hooks/AgentHookProviderMapping.h"
#include "core/localization/LuneL.h"
#include "core/model/AgentCatalog.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

// The user's operations on one agent's connection, and the WorkBuddy record restored at start.

namespace {

using Reader = AgentDescriptor::Reader;

Reader readerOf(const AgentProvider& provider)
{
    return AgentCatalog::descriptor(provider).reader;
}

// Nobody looks at the outcome: the controller reports its own state.
QCoro::Task<void> disconnectHooks(OfficialHookControllerInterface* hooks, AgentHookProvider provider)
{
    // `provider` is taken by value so the coroutine frame holds its own copy across the
    // suspension; the controller is held by pointer and must outlive the wait.
    co_await hooks->disconnect(provider);
}

} // namespace

void LocalAgentConnections::restoreLocalAgents()
{
    WorkBuddySource& workBuddy = m_uses.workBuddy;
    LocalAgentArchive archive;
    try {
        archive = LocalAgentArchive::load(workBuddy.archivePath());
    } catch (...) {
        // Blocking comes first so that nothing later in the run overwrites the unreadable file;
        // the card then carries the error and no sessions are merged.
        workBuddy.blockArchive();
        LocalAgentConnection connection = localConnection(AgentProvider::workBuddy, true);
        connection.error = WorkBuddyReadError(WorkBuddyReadError::Case::invalidArchive).message();
        setLocalConnection(connection);
        return;
    }
    workBuddy.setArchive(archive);
    LocalAgentConnection connection = localConnection(AgentProvider::workBuddy, true);
    // The enabled flag, count and read time come from the file, so a disabled archive with 12
    // sessions still shows 12.
    connection.isEnabled = archive.enabled;
    connection.sessionCount = static_cast<int>(archive.sessions.size());
    connection.lastReadAt = archive.lastReadAt;
    setLocalConnection(connection);

    if (!archive.enabled && archive.sessions.isEmpty())
        return;
    // Kept sessions are merged even when the agent is disconnected; only an enabled archive goes
    // on to read the directory, and unforced, unlike the user's refresh.
    m_uses.sessions.mergeRestoredArchive();
    if (archive.enabled)
        workBuddy.refreshWorkBuddyDirectory(false);
}

void LocalAgentConnections::connectLocalAgent(const AgentProvider& provider)
{
    const Reader reader = readerOf(provider);
    if (reader == Reader::codex) {
        m_uses.codex.refreshCodex(true);
    } else if (reader == Reader::sessionDirectory) {
        SessionSources& sources = m_uses.sessions;
        sources.setShowingDemoData(false);
        m_uses.directoryController.setEnabled(true, provider);
        // An agent whose quota follows its directory has its account usage switched along with it;
        // disconnectDirectoryAgent switches it back off.
        if (AgentCatalog::descriptor(provider).quotaFollowsDirectory)
            m_uses.accountUsageController.setKimiEnabled(true);
        sources.mergeSessions();
        sources.rebuildUsage();
    } else if (reader == Reader::workBuddy) {
        connectWorkBuddy();
    }
}

void LocalAgentConnections::connectWorkBuddy()
{
    WorkBuddySource& workBuddy = m_uses.workBuddy;
    if (workBuddy.localArchiveBlocked())
        return;
    // Works on a copy and saves it first: if the save throws, the source keeps its old archive,
    // and neither account usage nor a directory read is started.
    LocalAgentArchive archive = workBuddy.archive();
    archive.enabled = true;
    try {
        archive.save(workBuddy.archivePath());
    } catch (...) {
        LocalAgentConnection connection = localConnection(AgentProvider::workBuddy, true);
        connection.error = LuneL(u"连接偏好无法保存，请检查本机存储后重试。"_s);
        setLocalConnection(connection);
        return;
    }
    workBuddy.setArchive(archive);
    LocalAgentConnection connection = localConnection(AgentProvider::workBuddy, true);
    connection.isEnabled = true;
    setLocalConnection(connection);
    m_uses.accountUsageController.setWorkBuddyEnabled(true);
    // Goes through refreshLocalAgent so the directory read is forced and account usage is
    // refreshed if the descriptor asks for it.
    refreshLocalAgent(AgentProvider::workBuddy);
}

void LocalAgentConnections::refreshLocalAgent(const AgentProvider& provider)
{
    const AgentDescriptor descriptor = AgentCatalog::descriptor(provider);
    if (descriptor.reader == Reader::codex) {
        m_uses.codex.refreshCodex(true);
        return;
    }
    if (descriptor.quota == AgentDescriptor::Quota::accountUsage)
        m_uses.accountUsageController.refresh(provider);
    if (descriptor.reader == Reader::sessionDirectory) {
        m_uses.directoryController.refresh(provider, true);
        return;
    }
    if (descriptor.reader == Reader::workBuddy)
        m_uses.workBuddy.refreshWorkBuddyDirectory(true);
}

void LocalAgentConnections::disconnectLocalAgent(const AgentProvider& provider)
{
    const AgentDescriptor descriptor = AgentCatalog::descriptor(provider);
    // Tested before the Codex return, so it applies whatever the reader is; the OpenCode server
    // check below is reached only by agents with another reader than Codex.
    if (descriptor.liveStatus == AgentDescriptor::LiveStatus::harnessService)
        m_uses.deepSeekHarnessServiceController.disconnect(true);
    if (descriptor.reader == Reader::codex) {
        m_uses.codex.disconnectCodex();
        return;
    }
    if (descriptor.liveStatus == AgentDescriptor::LiveStatus::openCodeServer)
        m_uses.openCodeServerController.disconnect();
    if (descriptor.reader == Reader::sessionDirectory)
        disconnectDirectoryAgent(provider);
    else if (descriptor.reader == Reader::workBuddy)
        disconnectWorkBuddy();
}

void LocalAgentConnections::disconnectDirectoryAgent(const AgentProvider& provider)
{
    m_uses.directoryController.setEnabled(false, provider);
    if (const std::optional<AgentHookProvider> hook = agentHookProvider(provider))
        disconnectHooks(&m_uses.officialHookController, *hook);
    if (AgentCatalog::descriptor(provider).quotaFollowsDirectory)
        m_uses.accountUsageController.setKimiEnabled(false);
}

void LocalAgentConnections::disconnectWorkBuddy()
{
    WorkBuddySource& workBuddy = m_uses.workBuddy;
    workBuddy.stopWorkBuddyActivity();
    m_uses.accountUsageController.setWorkBuddyEnabled(false);
    workBuddy.abandonDirectoryRead();

    LocalAgentConnection connection = localConnection(AgentProvider::workBuddy, true);
    connection.isConnected = false;
    connection.isRefreshing = false;
    LocalAgentArchive archive = workBuddy.archive();
    archive.enabled = false;
    // Set in memory before the save is tried, the reverse of connectWorkBuddy, so the agent is off
    // for this run even if the file cannot be written.
    workBuddy.setArchive(archive);
    connection.isEnabled = false;

    bool saved = false;
    // A blocked archive is not written, so it ends with the same error on the card as a failed
    // save.
    if (!workBuddy.localArchiveBlocked()) {
        try {
            archive.save(workBuddy.archivePath());
            saved = true;
        } catch (...) {
            saved = false;
        }
    }
    // The file still says enabled: the next start may connect again.
    connection.error = saved ? std::nullopt
                             : std::optional<QString>(LuneL(
                                   u"读取已停止，但断开偏好未能保存；重开可能恢复，请检查本机存储。"_s));
    setLocalConnection(connection);
}

} // namespace ferrolune
