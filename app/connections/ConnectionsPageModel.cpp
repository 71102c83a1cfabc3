#include "app/connections/ConnectionsPageModel.h"

#include "app/connections/AgentCardPolicy.h"
#include "app/connections/AgentVersionEvidence.h"
#include "app/connections/ConnectionsPage.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/hooks/AgentHookProviderMapping.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/sessions/common/AgentIntegration.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QString display(const std::optional<QString>& text)
{
    return text ? LuneLocalization::shared().display(*text) : QString();
}

QString copyTitle(bool copied)
{
    return copied ? LuneL(u"已复制检查结果"_s) : LuneL(u"复制连接检查"_s);
}

} // namespace

ConnectionsPageModel::ConnectionsPageModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &ConnectionsPageModel::redraw);
}

void ConnectionsPageModel::setStore(WorkbenchStore* store)
{
    const auto shownPart = [](const WorkbenchState& state) {
        return std::make_tuple(state.connections, state.sessions.showingDemoData, state.window,
                               state.settings);
    };
    if (!followStore(this, m_store, store, shownPart, &ConnectionsPageModel::redraw))
        return;
    redraw();
    Q_EMIT storeChanged();
}

void ConnectionsPageModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    redraw();
    Q_EMIT filterChanged();
}

void ConnectionsPageModel::setRegion(int region)
{
    if (m_region == region)
        return;
    m_region = region;
    redraw();
    Q_EMIT filterChanged();
}

void ConnectionsPageModel::setDetectedOnly(bool detectedOnly)
{
    if (m_detectedOnly == detectedOnly)
        return;
    m_detectedOnly = detectedOnly;
    redraw();
    Q_EMIT filterChanged();
}

void ConnectionsPageModel::setShowingDetails(bool showing)
{
    if (m_showingDetails == showing)
        return;
    m_showingDetails = showing;
    Q_EMIT changed();
}

int ConnectionsPageModel::columns(double width) const
{
    return ConnectionsPage::columns(width);
}

void ConnectionsPageModel::redraw()
{
    if (!m_store) {
        m_sources.clear();
        Q_EMIT changed();
        return;
    }
    const WorkbenchState& state = m_store->state();
    const WorkbenchConnectionsState& connections = state.connections;
    ConnectionsPage::Filter filter{m_searchText, std::nullopt, m_detectedOnly};
    if (m_region == 1)
        filter.region = AgentRegion::domestic;
    else if (m_region == 2)
        filter.region = AgentRegion::international;
    QVariantList sources;
    for (const AgentProvider& provider : ConnectionsPage::visibleSources(connections, filter))
        sources.append(sourceCard(provider));
    m_sources = sources;

    const bool demo = state.sessions.showingDemoData;
    m_page = {
        {u"title"_s, LuneL(u"连接 Agent"_s)},
        {u"connectHere"_s, LuneL(u"在这台电脑上连接"_s)},
        {u"scanTitle"_s, LuneL(u"重新检测"_s)},
        {u"scanning"_s, connections.scanning},
        {u"detected"_s, LuneL(u"已发现 {0} 个 Agent。直接点击卡片上的连接，即可开始；无需安装额外脚本。"_s,
                              connections.detectedAgentCount)},
        {u"detectedOnlyTitle"_s, LuneL(u"仅看本机发现"_s)},
        {u"copyTitle"_s, copyTitle(m_checkCopied)},
        {u"privacy"_s, LuneL(u"检查结果不包含对话、路径、账号或密钥，由你决定是否发送给支持人员。"_s)},
        {u"searchPlaceholder"_s, LuneL(u"搜索 Agent"_s)},
        {u"searchAccessible"_s, LuneL(u"搜索 Agent，包括 WorkBuddy"_s)},
        {u"regionTitle"_s, LuneL(u"地区"_s)},
        {u"regions"_s, QStringList{LuneLocalization::shared().display(u"全部"_s),
                                   LuneLocalization::shared().display(u"国内"_s),
                                   LuneLocalization::shared().display(u"国际"_s)}},
        {u"emptyTitle"_s,
         connections.scanning ? LuneL(u"正在检测本机 Agent…"_s) : LuneL(u"暂未发现匹配的 Agent"_s)},
        {u"emptyDetail"_s,
         LuneL(u"先在这台电脑安装并使用一次 Agent，再点重新检测。也可以查看全部支持的来源。"_s)},
        {u"showAllTitle"_s, LuneL(u"查看全部 Agent"_s)},
        {u"dataModeTitle"_s, LuneL(u"工作台内容"_s)},
        {u"dataModes"_s, QStringList{LuneL(u"示例"_s), LuneL(u"我的记录"_s)}},
        {u"dataMode"_s, demo ? 0 : 1},
        {u"dataModeError"_s, display(m_dataModeError)},
        {u"importTitle"_s, LuneL(u"导入与已保存的对话"_s)},
        {u"importedCount"_s, LuneL(u"文件导入 {0} 条"_s, connections.importedSessionCount)},
        {u"importStorageError"_s, display(state.window.importStorageError)},
        {u"detailsTitle"_s, LuneL(u"连接详情"_s)},
        {u"doneTitle"_s, LuneL(u"完成"_s)},
    };
    m_card = m_selectedProvider.isEmpty() ? QVariantMap() : connectionCard(AgentProvider(m_selectedProvider));
    Q_EMIT changed();
}

QVariantMap ConnectionsPageModel::sourceCard(const AgentProvider& provider) const
{
    const WorkbenchState& state = m_store->state();
    const WorkbenchConnectionsState& connections = state.connections;
    const LocalAgentConnection connection = connections.connection(provider);
    const bool paused = AgentCardPolicy::observationPaused(provider, state.settings.enabledFeatures);
    const bool codexLive = provider == AgentProvider::codex && connection.isEnabled;
    const auto directory = connections.directories.value(provider);
    const auto installation = connections.installations.constFind(provider);
    QString doubaoVersion;
    if (provider == AgentProvider::doubaoWork && installation != connections.installations.constEnd() &&
        installation->applicationVersion)
        doubaoVersion = LuneL(u"桌面 App 版本："_s) + *installation->applicationVersion;
    return {
        {u"provider"_s, provider.rawValue()},
        {u"name"_s, provider.name()},
        {u"status"_s, AgentCardPolicy::status(connection)},
        {u"statusWarns"_s, connection.error.has_value()},
        {u"capability"_s, AgentIntegration::capabilities(provider)},
        {u"refreshing"_s, connection.isRefreshing},
        {u"harness"_s, provider == AgentProvider::deepSeekHarness},
        {u"harnessPaused"_s, connection.isPaused || !connections.observationSessionsEnabled},
        {u"codexRuntime"_s, codexLive ? connections.codexRuntimeStatusLabel : QString()},
        {u"codexRuntimeWarns"_s, connections.codexRuntimeNeedsAttention},
        {u"showsRecover"_s, codexLive && connections.codexRuntimeNeedsAttention},
        {u"recoverTitle"_s, LuneL(u"恢复实时状态"_s)},
        {u"doubao"_s, provider == AgentProvider::doubaoWork},
        {u"installed"_s, connection.isInstalled},
        {u"doubaoVersion"_s, doubaoVersion},
        {u"sessionsRead"_s,
         connection.isConnected ? LuneL(u"已读取 {0} 条对话"_s, connection.sessionCount) : QString()},
        {u"error"_s, display(connection.error)},
        {u"showsUpdateCheck"_s,
         connection.error && directory.error == LocalDirectoryError::Case::unsupportedFormat},
        {u"supported"_s, connection.isSupported},
        {u"connectTitle"_s, AgentCardPolicy::sourceConnectTitle(connection)},
        {u"connectProminent"_s, !connection.isConnected},
        {u"connectEnabled"_s, !paused && !connection.isRefreshing},
        {u"connectAccessible"_s, AgentCardPolicy::connectAccessibleName(provider)},
        {u"connects"_s, !connection.isEnabled},
        {u"detailTitle"_s, AgentCardPolicy::detailTitle(provider)},
        {u"mint"_s, AgentCardPolicy::mintBorder(connection)},
        {u"showsCopy"_s, provider == AgentProvider::codex && connection.error.has_value()},
        {u"copyTitle"_s, copyTitle(m_checkCopied)},
        {u"showsEnableSessions"_s, paused && connection.isSupported},
        {u"enableSessionsTitle"_s, LuneL(u"启用对话功能"_s)},
    };
}

QVariantMap ConnectionsPageModel::connectionCard(const AgentProvider& provider) const
{
    const WorkbenchState& state = m_store->state();
    const WorkbenchConnectionsState& connections = state.connections;
    const LocalAgentConnection connection = connections.connection(provider);
    const bool paused = AgentCardPolicy::observationPaused(provider, state.settings.enabledFeatures);
    const auto directory = connections.directories.constFind(provider);
    const bool hasDirectory = directory != connections.directories.constEnd();
    const bool kimiDirectoryOff =
        provider == AgentProvider::kimiCode && (!hasDirectory || !directory->enabled);
    const bool codexBlock = provider == AgentProvider::codex && connection.isEnabled;
    const auto installation = connections.installations.constFind(provider);
    const std::optional<AgentInstallation> evidence =
        installation != connections.installations.constEnd() ? std::optional(*installation) : std::nullopt;
    const std::optional<AgentHookProvider> hook = agentHookProvider(provider);
    const bool directoryAgent = AgentIntegration::directoryProviders().contains(provider);
    const bool partial = hasDirectory && (directory->limited || directory->skippedFiles > 0);
    QString kimiQuota;
    if (provider == AgentProvider::kimiCode)
        kimiQuota =
            connections.kimiQuotaReadable ? LuneL(u"账户额度：可读取"_s) : LuneL(u"账户额度：暂不可用"_s);
    QString credits;
    if (provider == AgentProvider::workBuddy && connections.workBuddyCreditsError)
        credits = LuneL(u"积分："_s) + display(connections.workBuddyCreditsError);
    return {
        {u"provider"_s, provider.rawValue()},
        {u"name"_s, provider.name()},
        {u"status"_s, AgentCardPolicy::status(connection)},
        {u"refreshing"_s, connection.isRefreshing},
        {u"supported"_s, connection.isSupported},
        {u"enabled"_s, connection.isEnabled},
        {u"switchEnabled"_s, !(paused && !connection.isEnabled)},
        {u"switchAccessible"_s, AgentCardPolicy::enableAccessibleName(provider)},
        {u"capability"_s, AgentIntegration::capabilities(provider)},
        {u"codexBlock"_s, codexBlock},
        {u"codexRuntime"_s, connections.codexRuntimeStatusLabel},
        {u"codexRuntimeWarns"_s, connections.codexRuntimeNeedsAttention},
        {u"recoverTitle"_s, LuneL(u"恢复实时状态"_s)},
        {u"recoverEnabled"_s, state.window.codexIsConnected && connections.observationSessionsEnabled &&
                                  !connection.isPaused && !connections.codexRuntimeConnecting},
        {u"copyTitle"_s, copyTitle(m_checkCopied)},
        {u"codexNote"_s,
         LuneL(u"任务正在运行却未显示时，可恢复状态读取。现有对话、设置和其他 Agent 连接会保留。"_s)},
        {u"harness"_s, provider == AgentProvider::deepSeekHarness},
        {u"harnessPaused"_s, connection.isPaused || !connections.observationSessionsEnabled},
        {u"evidence"_s, AgentVersionEvidence::lines(evidence)},
        {u"doubao"_s, provider == AgentProvider::doubaoWork},
        {u"installed"_s, connection.isInstalled},
        {u"doubaoTexts"_s,
         QStringList{
             LuneL(
                 u"已支持安装识别和打开应用。对话目录、实时任务状态与当前剩余额度暂未接入，任务不会自动显示在顶部。"_s),
             LuneL(u"豆包工作有套餐额度；请在豆包工作中查看当前剩余量与重置时间。"_s)}},
        {u"unsupportedText"_s,
         LuneL(
             u"此来源的自动接入仍待适配，检测到安装也不会自动读取。当前可在下方导入 Ferrolune 通用格式的记录。"_s)},
        {u"paused"_s, paused},
        {u"pausedText"_s, LuneL(u"来源观察已暂停，请在功能设置中启用相应功能。"_s)},
        {u"featureSettingsTitle"_s, LuneL(u"功能设置"_s)},
        {u"sessionsRead"_s, LuneL(u"已读取 {0} 条对话"_s, connection.sessionCount)},
        {u"connectTitle"_s, AgentCardPolicy::cardConnectTitle(connection, kimiDirectoryOff)},
        {u"connects"_s, !connection.isEnabled || kimiDirectoryOff},
        {u"connectEnabled"_s, !paused && !connection.isRefreshing},
        {u"disconnectTitle"_s, AgentCardPolicy::disconnectTitle(provider)},
        {u"openTitle"_s, AgentCardPolicy::openTitle(provider)},
        {u"lastRead"_s, connection.lastReadAt
                            ? LuneL(u"上次读取："_s) + state.settings.dateTimeText(*connection.lastReadAt)
                            : QString()},
        {u"explanation"_s, AgentCardPolicy::explanation(provider)},
        {u"partialWarning"_s, directoryAgent && partial
                                  ? LuneL(u"部分记录暂未读取，已有目录已保留。可复制连接检查结果反馈。"_s)
                                  : QString()},
        {u"kimiQuota"_s, kimiQuota},
        {u"kimiQuotaError"_s,
         provider == AgentProvider::kimiCode ? display(connections.kimiQuotaError) : QString()},
        {u"credits"_s, credits},
        {u"error"_s, display(connection.error)},
        {u"showsUpdateCheck"_s,
         hasDirectory && directory->error == LocalDirectoryError::Case::unsupportedFormat},
        {u"hookProvider"_s, hook ? QString::fromLatin1(rawValue(*hook)) : QString()},
        {u"hookQuota"_s, provider == AgentProvider::claude},
        {u"openCode"_s, provider == AgentProvider::openCode},
    };
}

void ConnectionsPageModel::scan()
{
    m_checkCopied = false;
    if (m_store)
        m_store->connections().scanAgentInstallations();
    redraw();
}

void ConnectionsPageModel::copyCheck()
{
    if (m_store)
        m_store->connections().copyAgentConnectionCheck();
    m_checkCopied = true;
    redraw();
}

void ConnectionsPageModel::showAll()
{
    setDetectedOnly(false);
}

void ConnectionsPageModel::setDataMode(int mode)
{
    if (!m_store)
        return;
    const bool switched = m_store->connections().setShowingDemoData(mode == 0);
    m_dataModeError =
        switched ? std::nullopt
                 : std::optional(LuneL(u"未能切换工作台内容，仍显示原来的模式。请检查本机存储后重试。"_s));
    redraw();
}

void ConnectionsPageModel::connectOrRefresh(const QString& provider, bool connects)
{
    if (!m_store)
        return;
    if (connects)
        m_store->connections().connectLocalAgent(AgentProvider(provider));
    else
        m_store->connections().refreshLocalAgent(AgentProvider(provider));
}

void ConnectionsPageModel::sourceConnect(const QString& provider)
{
    if (m_store)
        connectOrRefresh(provider,
                         !m_store->state().connections.connection(AgentProvider(provider)).isEnabled);
}

void ConnectionsPageModel::cardConnect(const QString& provider)
{
    if (m_store)
        connectOrRefresh(provider, connectionCard(AgentProvider(provider)).value(u"connects"_s).toBool());
}

void ConnectionsPageModel::showDetails(const QString& provider)
{
    m_selectedProvider = provider;
    m_showingDetails = true;
    redraw();
}

void ConnectionsPageModel::importFormatChanged(int format)
{
    const auto formats = allCases<ConversationImportFormat>();
    if (format < 0 || static_cast<size_t>(format) >= formats.size())
        return;
    const std::optional<AgentProvider> selected =
        m_selectedProvider.isEmpty() ? std::nullopt : std::optional(AgentProvider(m_selectedProvider));
    const std::optional<AgentProvider> adjusted =
        ConnectionsPage::providerForImportFormat(selected, formats[static_cast<size_t>(format)]);
    const QString provider = adjusted ? adjusted->rawValue() : QString();
    if (provider == m_selectedProvider)
        return;
    m_selectedProvider = provider;
    redraw();
}

void ConnectionsPageModel::setAgentEnabled(const QString& provider, bool enabled)
{
    if (!m_store)
        return;
    if (enabled)
        m_store->connections().connectLocalAgent(AgentProvider(provider));
    else
        m_store->connections().disconnectLocalAgent(AgentProvider(provider));
}

void ConnectionsPageModel::disconnectAgent(const QString& provider)
{
    if (m_store)
        m_store->connections().disconnectLocalAgent(AgentProvider(provider));
}

void ConnectionsPageModel::openAgent(const QString& provider)
{
    if (m_store)
        m_store->connections().openLocalAgent(AgentProvider(provider));
}

void ConnectionsPageModel::recoverCodex()
{
    if (m_store)
        m_store->connections().recoverCodexRuntime();
}

void ConnectionsPageModel::enableSessions()
{
    if (m_store)
        m_store->connections().enableSessionsFeature();
}

void ConnectionsPageModel::showFeatureSettings()
{
    if (!m_store)
        return;
    m_store->connections().setSettingsDestination(LuneSettingsPage::options);
    m_store->connections().setShowSettings(true);
    setShowingDetails(false);
}

void ConnectionsPageModel::leave()
{
    if (m_store)
        m_store->connections().leaveConnections();
}

} // namespace ferrolune
