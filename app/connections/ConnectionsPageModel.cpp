/*
 * Builds everything the connections page shows as finished values: the grid's source cards, the
 * page's texts and the selected agent's details card. A change in the followed store state, the
 * language, a filter or the model's own fields leads to redraw(), which rebuilds all three and
 * then signals once. Button presses go the other way, into the store's connection intents, and
 * their effect comes back through the followed state. Only what the store does not hold, such as
 * the filters, the selection, the copied mark and refusals, lives here and needs its own redraw.
 */
#include "app/connections/ConnectionsPageModel.h"

#include "app/connections/AgentCardPolicy.h"
#include "app/connections/AgentVersionEvidence.h"
#include "app/connections/ConnectionsPage.h"
#include "app/workbench/HookIntents.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"
#include "core/sessions/common/AgentIntegration.h"
#include "core/usage/AccountUsageEndpoints.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Card = AgentDescriptor::Card;
using Reader = AgentDescriptor::Reader;

QString display(const std::optional<QString>& text)
{
    // An absent text becomes an empty string, so the error fields can be filled without a check at
    // each use.
    return text ? LuneLocalization::shared().display(*text) : QString();
}

QString copyTitle(bool copied)
{
    // One mark serves the page and both kinds of card, so all copy buttons change their words
    // together.
    return copied ? LuneL(u"已复制检查结果"_s) : LuneL(u"复制连接检查"_s);
}

} // namespace

ConnectionsPageModel::ConnectionsPageModel(QObject* parent) : QObject(parent)
{
    // The cards hold strings already translated, so a new language shows only after they are
    // rebuilt.
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &ConnectionsPageModel::redraw);
}

void ConnectionsPageModel::setStore(WorkbenchStore* store)
{
    // Names the parts of the state that redraw() and the card builders read. A builder that starts
    // reading another part needs it added here, or a change there would not count as a change of
    // what is shown. make_tuple copies the values, so a result does not depend on the state
    // staying as it was.
    const auto shownPart = [](const WorkbenchState& state) {
        return std::make_tuple(state.page<ConnectionsIntents>(), state.sessions.showingDemoData, state.window,
                               state.settings, state.page<HookIntents>().pendingPlan.has_value());
    };
    if (!followStore(this, m_store, store, shownPart, &ConnectionsPageModel::redraw))
        return;
    // The cards are rebuilt before storeChanged goes out, so its listeners already read those of
    // the new store.
    redraw();
    Q_EMIT storeChanged();
}

void ConnectionsPageModel::setSearchText(const QString& text)
{
    // An unchanged text ends here, so a view that writes the value back causes no rebuild and no
    // further signal.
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
    // No card or text depends on whether the sheet is open, so the signal is enough without a
    // rebuild.
    Q_EMIT changed();
}

int ConnectionsPageModel::columns(double width) const
{
    return ConnectionsPage::columns(width);
}

void ConnectionsPageModel::redraw()
{
    // pageTexts, sourceCard and connectionCard use m_store without a check of their own, so this
    // return has to come before them.
    if (!m_store) {
        m_sources.clear();
        Q_EMIT changed();
        return;
    }
    m_showingHookPreview = m_store->state().page<HookIntents>().pendingPlan.has_value();
    const ConnectionsIntents::State& connections = m_store->state().page<ConnectionsIntents>();
    ConnectionsPage::Filter filter{m_searchText, std::nullopt, m_detectedOnly};
    // The number is the position in `page.regions`: 0 is all, 1 domestic, 2 international. Any
    // other number leaves the region unset and filters nothing, so a change to that list's order
    // must be made here too.
    if (m_region == 1)
        filter.region = AgentRegion::domestic;
    else if (m_region == 2)
        filter.region = AgentRegion::international;
    QList<AgentSourceCard> sources;
    for (const AgentProvider& provider : ConnectionsPage::visibleSources(connections, filter))
        sources.append(sourceCard(provider));
    m_sources = sources;
    m_page = pageTexts();
    // Without a selection the details card is a default one, whose empty provider tells the view
    // that no agent is chosen.
    m_card = m_selectedProvider.isEmpty() ? AgentConnectionCard()
                                          : connectionCard(AgentProvider(m_selectedProvider));
    // Sent after the sources, texts and card are all replaced, so a view reading on this signal
    // sees one consistent state.
    Q_EMIT changed();
}

ConnectionsPageTexts ConnectionsPageModel::pageTexts() const
{
    const WorkbenchState& state = m_store->state();
    const ConnectionsIntents::State& connections = state.page<ConnectionsIntents>();
    ConnectionsPageTexts page;
    page.title = LuneL(u"连接 Agent"_s);
    page.connectHere = LuneL(u"在这台电脑上连接"_s);
    page.scanTitle = LuneL(u"重新检测"_s);
    page.scanning = connections.scanning;
    page.detected = LuneL(u"已发现 {0} 个 Agent。直接点击卡片上的连接，即可开始；无需安装额外脚本。"_s,
                          ConnectionsPage::detectedCount(connections));
    page.detectedOnlyTitle = LuneL(u"仅看本机发现"_s);
    page.copyTitle = copyTitle(m_checkCopied);
    page.privacy = LuneL(u"检查结果不包含对话、路径、账号或密钥，由你决定是否发送给支持人员。"_s);
    page.searchPlaceholder = LuneL(u"搜索 Agent"_s);
    page.searchAccessible = LuneL(u"搜索 Agent，包括 WorkBuddy"_s);
    page.regionTitle = LuneL(u"地区"_s);
    // The order is fixed by the numbers that redraw() compares with m_region.
    page.regions = QStringList{LuneLocalization::shared().display(u"全部"_s),
                               LuneLocalization::shared().display(u"国内"_s),
                               LuneLocalization::shared().display(u"国际"_s)};
    page.emptyTitle =
        connections.scanning ? LuneL(u"正在检测本机 Agent…"_s) : LuneL(u"暂未发现匹配的 Agent"_s);
    page.emptyDetail = LuneL(u"先在这台电脑安装并使用一次 Agent，再点重新检测。也可以查看全部支持的来源。"_s);
    page.showAllTitle = LuneL(u"查看全部 Agent"_s);
    page.dataModeTitle = LuneL(u"工作台内容"_s);
    page.dataModes = QStringList{LuneL(u"示例"_s), LuneL(u"我的记录"_s)};
    // The position in `dataModes`, taken from the store and not from the last press, so a refused
    // switch shows the mode still in force.
    page.dataMode = state.sessions.showingDemoData ? 0 : 1;
    // The store's own reason wins over the general message that setDataMode keeps here.
    page.dataModeError = state.window.demoSwitchError ? LuneL(u"未能切换工作台内容，仍显示原来的模式。{0}"_s,
                                                              display(state.window.demoSwitchError))
                                                      : display(m_dataModeError);
    page.importTitle = LuneL(u"导入与已保存的对话"_s);
    page.importedCount = LuneL(u"文件导入 {0} 条"_s, connections.importedSessionCount);
    page.importStorageError = display(state.window.importStorageError);
    page.detailsTitle = LuneL(u"连接详情"_s);
    page.doneTitle = LuneL(u"完成"_s);
    return page;
}

AgentSourceCard ConnectionsPageModel::sourceCard(const AgentProvider& provider) const
{
    const WorkbenchState& state = m_store->state();
    const ConnectionsIntents::State& connections = state.page<ConnectionsIntents>();
    const AgentDescriptor agent = AgentCatalog::descriptor(provider);
    const LocalAgentConnection connection = connections.connection(provider);
    const bool paused = AgentCardPolicy::observationPaused(provider, state.settings.enabledFeatures);
    // Limits the runtime status and the recover button to a Codex agent that is enabled. An
    // enabled Codex needing attention shows both; once disabled it shows neither.
    const bool codexLive = agent.reader == Reader::codex && connection.isEnabled;
    // value() gives a default entry for an agent without a directory record, so the error can be
    // read below without a lookup check.
    const auto directory = connections.directories.value(provider);
    const auto installation = connections.installations.constFind(provider);
    AgentSourceCard card;
    card.provider = provider.rawValue();
    card.name = provider.name();
    card.status = AgentCardPolicy::status(connection);
    card.statusWarns = connection.error.has_value();
    card.capability = AgentIntegration::capabilities(provider);
    card.refreshing = connection.isRefreshing;
    card.harness = agent.card == Card::harness;
    card.harnessPaused = connection.isPaused || !connections.observationSessionsEnabled;
    card.codexRuntime = codexLive ? connections.codexRuntimeStatusLabel : QString();
    card.codexRuntimeWarns = connections.codexRuntimeNeedsAttention;
    card.showsRecover = codexLive && connections.codexRuntimeNeedsAttention;
    card.recoverTitle = LuneL(u"恢复实时状态"_s);
    card.doubao = agent.card == Card::applicationEntry;
    card.installed = connection.isInstalled;
    // The comparison with constEnd() must stay ahead of the dereference, since an agent may have
    // no installation record.
    if (card.doubao && installation != connections.installations.constEnd() &&
        installation->applicationVersion)
        card.doubaoVersion = LuneL(u"桌面 App 版本："_s) + *installation->applicationVersion;
    card.sessionsRead =
        connection.isConnected ? LuneL(u"已读取 {0} 条对话"_s, connection.sessionCount) : QString();
    card.error = display(connection.error);
    // Asks for the connection's error as well, so an unsupported format noted by the directory
    // alone does not offer the update check on this card.
    card.showsUpdateCheck =
        connection.error && directory.error == LocalDirectoryError::Case::unsupportedFormat;
    card.supported = connection.isSupported;
    card.connectTitle = AgentCardPolicy::sourceConnectTitle(connection);
    card.connectProminent = !connection.isConnected;
    card.connectEnabled = !paused && !connection.isRefreshing;
    // Uses the title set just above, so that assignment has to come first.
    card.connectAccessible = AgentCardPolicy::connectAccessibleName(provider, card.connectTitle);
    // Depends on the enabled state alone: an enabled agent in error shows the retry title, yet its
    // press refreshes.
    card.connects = !connection.isEnabled;
    card.detailTitle = AgentCardPolicy::detailTitle(provider);
    card.mint = AgentCardPolicy::mintBorder(connection);
    card.showsCopy = agent.reader == Reader::codex && connection.error.has_value();
    card.copyTitle = copyTitle(m_checkCopied);
    // A paused card has its connect button disabled, so a supported agent gets this way out. With
    // only usage enabled, a directory-only agent lands here.
    card.showsEnableSessions = paused && connection.isSupported;
    card.enableSessionsTitle = LuneL(u"启用对话功能"_s);
    return card;
}

AgentConnectionCard ConnectionsPageModel::connectionCard(const AgentProvider& provider) const
{
    const WorkbenchState& state = m_store->state();
    const ConnectionsIntents::State& connections = state.page<ConnectionsIntents>();
    const AgentDescriptor agent = AgentCatalog::descriptor(provider);
    const LocalAgentConnection connection = connections.connection(provider);
    const bool paused = AgentCardPolicy::observationPaused(provider, state.settings.enabledFeatures);
    const auto directory = connections.directories.constFind(provider);
    const bool hasDirectory = directory != connections.directories.constEnd();
    // An agent whose quota follows its directory stays enabled with the directory off.
    const bool directoryOff = agent.quotaFollowsDirectory && (!hasDirectory || !directory->enabled);
    const auto installation = connections.installations.constFind(provider);
    // An agent without a record yields nothing here, which AgentVersionEvidence turns into an
    // empty list of lines.
    const std::optional<AgentInstallation> evidence =
        installation != connections.installations.constEnd() ? std::optional(*installation) : std::nullopt;
    const bool directoryAgent = agent.reader == Reader::sessionDirectory;
    // Logs that hold no conversation were read whole and are not among the skipped files.
    const bool partial = hasDirectory && (directory->limited || directory->skippedFiles > 0);
    AgentConnectionCard card;
    card.provider = provider.rawValue();
    card.name = provider.name();
    card.status = AgentCardPolicy::status(connection);
    card.refreshing = connection.isRefreshing;
    card.supported = connection.isSupported;
    card.enabled = connection.isEnabled;
    // Locked only when the agent is both paused and off. An agent that is already enabled can
    // still be switched off during a pause.
    card.switchEnabled = !(paused && !connection.isEnabled);
    card.switchAccessible = AgentCardPolicy::enableAccessibleName(provider);
    card.capability = AgentIntegration::capabilities(provider);
    card.codexBlock = agent.reader == Reader::codex && connection.isEnabled;
    card.codexRuntime = connections.codexRuntimeStatusLabel;
    card.codexRuntimeWarns = connections.codexRuntimeNeedsAttention;
    card.recoverTitle = LuneL(u"恢复实时状态"_s);
    // All four must hold: Codex connected, session observation on, this connection not paused, and
    // no runtime connection already under way.
    card.recoverEnabled = state.window.codexIsConnected && connections.observationSessionsEnabled &&
                          !connection.isPaused && !connections.codexRuntimeConnecting;
    card.copyTitle = copyTitle(m_checkCopied);
    card.codexNote =
        LuneL(u"任务正在运行却未显示时，可恢复状态读取。现有对话、设置和其他 Agent 连接会保留。"_s);
    card.harness = agent.card == Card::harness;
    // Either this connection's own pause or session observation being off for all agents pauses
    // the card.
    card.harnessPaused = connection.isPaused || !connections.observationSessionsEnabled;
    card.evidence = AgentVersionEvidence::lines(evidence);
    card.doubao = agent.card == Card::applicationEntry;
    card.installed = connection.isInstalled;
    card.doubaoTexts = QStringList{
        LuneL(
            u"已支持安装识别和打开应用。对话目录、实时任务状态与当前剩余额度暂未接入，任务不会自动显示在顶部。"_s),
        LuneL(u"豆包工作有套餐额度；请在豆包工作中查看当前剩余量与重置时间。"_s)};
    card.unsupportedText = LuneL(
        u"此来源的自动接入仍待适配，检测到安装也不会自动读取。当前可在下方导入 Ferrolune 通用格式的记录。"_s);
    card.paused = paused;
    card.pausedText = LuneL(u"来源观察已暂停，请在功能设置中启用相应功能。"_s);
    card.featureSettingsTitle = LuneL(u"功能设置"_s);
    card.sessionsRead = LuneL(u"已读取 {0} 条对话"_s, connection.sessionCount);
    card.connectTitle = AgentCardPolicy::cardConnectTitle(connection, directoryOff);
    // Wider than the source card's rule: a directory that is off also makes the press connect.
    // cardConnect reads this value, so the action follows it.
    card.connects = !connection.isEnabled || directoryOff;
    card.connectEnabled = !paused && !connection.isRefreshing;
    card.disconnectTitle = AgentCardPolicy::disconnectTitle(provider);
    card.openTitle = AgentCardPolicy::openTitle(provider);
    // An agent that was never read keeps an empty line. The time format comes from the settings,
    // which is one reason they are among the followed parts.
    if (connection.lastReadAt)
        card.lastRead = LuneL(u"上次读取："_s) + state.settings.dateTimeText(*connection.lastReadAt);
    card.explanation = AgentIntegration::explanation(provider);
    // `partial` already implies a directory record, so the dereference below holds. Three skipped
    // files without a limit give the first line alone; reaching the limit adds the second.
    if (directoryAgent && partial) {
        QStringList warning{LuneL(u"部分记录暂未读取，已有目录已保留。可复制连接检查结果反馈。"_s)};
        if (directory->limited)
            warning << LuneL(u"已达读取上限，只列出先读到的对话。"_s);
        card.partialWarning = warning.join(u'\n');
    }
    if (directoryAgent && hasDirectory && directory->emptyFiles > 0)
        card.emptyLogs =
            LuneL(u"{0} 个日志文件未读出对话（例如只有摘要、子任务记录或没有工作目录），未列入目录。"_s,
                  directory->emptyFiles);
    if (agent.quotaFollowsDirectory) {
        card.kimiQuota =
            connections.kimiQuotaReadable ? LuneL(u"账户额度：可读取"_s) : LuneL(u"账户额度：暂不可用"_s);
        // An error of a quota this build does not read is that it does not read it.
        const auto unread = AccountUsageEndpoints::unreadNotice(provider);
        // The notice replaces an error only when there is one, so an agent without a quota error
        // keeps this text empty.
        card.kimiQuotaError =
            unread && connections.kimiQuotaError ? *unread : display(connections.kimiQuotaError);
    }
    if (agent.reader == Reader::workBuddy && connections.workBuddyCreditsError)
        card.credits = LuneL(u"积分："_s) + display(connections.workBuddyCreditsError);
    card.error = display(connection.error);
    card.openRefusal = m_openRefusal.text(provider.rawValue());
    // Looks at the directory's error alone, whether or not the connection reports one, unlike the
    // source card.
    card.showsUpdateCheck = hasDirectory && directory->error == LocalDirectoryError::Case::unsupportedFormat;
    card.hookProvider = agent.hook ? QString::fromLatin1(rawValue(*agent.hook)) : QString();
    card.hookQuota = agent.quota == AgentDescriptor::Quota::officialHook;
    card.openCode = agent.liveStatus == AgentDescriptor::LiveStatus::openCodeServer;
    return card;
}

void ConnectionsPageModel::scan()
{
    // A new scan may change what a check would report, so the copied wording is taken back. The
    // mark is not part of the store's state, hence the redraw() below even though the store is
    // followed.
    m_checkCopied = false;
    if (m_store)
        m_store->connections().scanAgentInstallations();
    redraw();
}

void ConnectionsPageModel::copyCheck()
{
    if (m_store)
        m_store->connections().copyAgentConnectionCheck();
    // Stays set until the next scan() clears it.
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
    // Position 0 of `dataModes` is the demo data; any other number asks for the user's own
    // records.
    const bool switched = m_store->connections().setShowingDemoData(mode == 0);
    // A refusal the store says why of is shown from its state, for as long as that holds.
    m_dataModeError =
        switched || m_store->state().window.demoSwitchError
            ? std::nullopt
            : std::optional(LuneL(u"未能切换工作台内容，仍显示原来的模式。请检查本机存储后重试。"_s));
    // Needed after a refusal too: the message lives in this model, and the store's state may not
    // have changed.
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
    // Reads the enabled state at the moment of the press, by the same rule as sourceCard's
    // `connects`.
    if (m_store)
        connectOrRefresh(
            provider,
            !m_store->state().page<ConnectionsIntents>().connection(AgentProvider(provider)).isEnabled);
}

void ConnectionsPageModel::cardConnect(const QString& provider)
{
    // Builds the card again to take its decision, so the rule stays in one place. For an enabled
    // agent whose quota follows a directory that is off, this connects where sourceConnect would
    // refresh.
    if (m_store)
        connectOrRefresh(provider, connectionCard(AgentProvider(provider)).connects);
}

void ConnectionsPageModel::showDetails(const QString& provider)
{
    m_selectedProvider = provider;
    // Set directly and not through setShowingDetails, which would signal before the new card is
    // built. One redraw() then announces the open sheet and its content together.
    m_showingDetails = true;
    redraw();
}

void ConnectionsPageModel::importFormatChanged(int format)
{
    const auto formats = allCases<ConversationImportFormat>();
    // The number is a position among the format's cases; one outside them leaves the selection
    // alone. The negative test comes before the cast to an unsigned type.
    if (format < 0 || static_cast<size_t>(format) >= formats.size())
        return;
    const std::optional<AgentProvider> selected =
        m_selectedProvider.isEmpty() ? std::nullopt : std::optional(AgentProvider(m_selectedProvider));
    const std::optional<AgentProvider> adjusted =
        ConnectionsPage::providerForImportFormat(selected, formats[static_cast<size_t>(format)]);
    const QString provider = adjusted ? adjusted->rawValue() : QString();
    // A selected agent that offers the new format comes back unchanged, so nothing is rebuilt. An
    // empty result clears the selection and with it the details card.
    if (provider == m_selectedProvider)
        return;
    m_selectedProvider = provider;
    redraw();
}

void ConnectionsPageModel::setAgentEnabled(const QString& provider, bool enabled)
{
    if (!m_store)
        return;
    // Switching on always connects and never refreshes, and switching off takes the same path as
    // disconnectAgent.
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
        m_openRefusal.follow(m_store->connections().openLocalAgent(AgentProvider(provider)), this, provider,
                             [this] { redraw(); });
}

void ConnectionsPageModel::recoverCodex()
{
    if (m_store)
        m_store->connections().recoverCodexRuntime();
}

void ConnectionsPageModel::enableSessions()
{
    // No redraw here: the enabled features belong to the settings that setStore follows, so the
    // cards change once the store does.
    if (m_store)
        m_store->connections().enableSessionsFeature();
}

void ConnectionsPageModel::showFeatureSettings()
{
    if (!m_store)
        return;
    // The page is chosen before the settings are shown, so they open on the options page rather
    // than switching to it afterwards. The details sheet closes last.
    m_store->connections().setSettingsDestination(LuneSettingsPage::options);
    m_store->connections().setShowSettings(true);
    setShowingDetails(false);
}

} // namespace ferrolune
