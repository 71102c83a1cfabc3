#include "app/usage/UsagePageModel.h"

#include "app/design/LuneDateTexts.h"
#include "app/usage/UsageEmptyStates.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"
#include "core/usage/AccountUsageEndpoints.h"
#include "core/usage/AccountUsageReader.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

UsagePageModel::UsagePageModel(QObject* parent) : QObject(parent)
{
    // First, so the rows are current when the bindings on `changed` read them.
    connect(this, &UsagePageModel::changed, this, &UsagePageModel::publishProviders);
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this, &UsagePageModel::changed);
    publishProviders();
}

void UsagePageModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, (parts<&pageState<UsageIntents>, &WorkbenchState::settings>),
                     &UsagePageModel::storeDidChange))
        return;
    Q_EMIT storeChanged();
    storeDidChange();
}

void UsagePageModel::storeDidChange()
{
    if (const QString shown = page(); shown != m_page) {
        m_page = shown;
        Q_EMIT pageChanged();
    }
    Q_EMIT changed();
}

QString UsagePageModel::page() const
{
    const UsageIntents::State* usage = state();
    return usage && usage->tab == UsageTab::trend ? u"trend"_s : u"quota"_s;
}

void UsagePageModel::setPage(const QString& page)
{
    if (m_store && page != this->page() && pages().contains(page))
        m_store->usage().setUsageTab(page == u"trend" ? UsageTab::trend : UsageTab::quota);
}

const UsageIntents::State* UsagePageModel::state() const
{
    return m_store ? &m_store->state().page<UsageIntents>() : nullptr;
}

UsageCodexStatus UsagePageModel::codexLine() const
{
    const UsageIntents::State* usage = state();
    UsageCodexStatus line;
    if (!usage || usage->showingDemoData)
        return line;
    line.visible = true;
    line.connected = usage->codexIsConnected;
    line.status = u"Codex · "_s + usage->codexConnectionStatus;
    line.button = usage->codexIsRefreshing  ? LuneL(u"读取中"_s)
                  : usage->codexIsConnected ? LuneL(u"刷新"_s)
                                            : LuneL(u"连接 Codex"_s);
    line.buttonEnabled = !usage->codexIsRefreshing;
    if (usage->codexLastReadAt) {
        line.readText =
            LuneL(u"· {0}读取"_s, LuneDateTexts::relativeTime(*usage->codexLastReadAt, m_store->now()));
        line.readToolTip = m_store->state().settings.dateTimeText(*usage->codexLastReadAt);
    }
    const auto listed =
        std::any_of(usage->usage.begin(), usage->usage.end(), [](const UsageSnapshot& snapshot) {
            return AgentCatalog::descriptor(snapshot.provider).quota == AgentDescriptor::Quota::codexAccount;
        });
    if (usage->codexConnectionError)
        line.warning = LuneLocalization::shared().display(*usage->codexConnectionError);
    else if (!usage->codexIsConnected && listed)
        line.note = LuneL(u"显示上次读取的额度；重新连接后更新。"_s);
    if (usage->historyError)
        line.historyError = LuneLocalization::shared().display(*usage->historyError);
    return line;
}

QList<UsageAccountConnection> UsagePageModel::makeProviders() const
{
    const UsageIntents::State* usage = state();
    if (!usage)
        return {};
    QList<UsageAccountConnection> rows;
    for (const AgentProvider& provider : AccountUsageReader::providers()) {
        const AccountUsageState account = usage->accountUsageStates.value(provider);
        if (!account.enabled && !usage->isAvailable.value(provider, false))
            continue;
        UsageAccountConnection row;
        row.provider = provider.rawValue();
        row.name = provider.name();
        row.status = LuneL(u"未连接额度"_s);
        if (!usage->observationUsageEnabled)
            row.status = LuneL(u"额度读取已暂停"_s);
        else if (account.refreshing)
            row.status = LuneL(u"正在读取额度"_s);
        else if (account.enabled)
            row.status = account.snapshot ? LuneL(u"额度已更新"_s) : LuneL(u"额度暂不可用"_s);
        row.button = account.enabled ? LuneL(u"刷新"_s) : LuneL(u"连接"_s);
        row.buttonEnabled = !account.refreshing && usage->observationUsageEnabled;
        // An error of a quota this build does not read is that it does not read it.
        if (account.error)
            row.error = AccountUsageEndpoints::unreadNotice(provider).value_or(
                LuneLocalization::shared().display(*account.error));
        if (account.recovery == AccountUsageRecovery::kimiCodeLogin) {
            row.recovery = u"kimiCodeLogin"_s;
            row.recoveryText = LuneL(u"恢复 Kimi Code 额度"_s);
        } else if (account.recovery == AccountUsageRecovery::workBuddyCredits) {
            row.recovery = u"workBuddyCredits"_s;
            row.recoveryText = LuneL(u"在 WorkBuddy 查看积分"_s);
        }
        rows.append(row);
    }
    return rows;
}

void UsagePageModel::publishProviders()
{
    if (QList<UsageAccountConnection> rows = makeProviders(); rows != m_providers) {
        m_providers = std::move(rows);
        Q_EMIT providersChanged();
    }
}

bool UsagePageModel::quotaSampleVisible() const
{
    const UsageIntents::State* usage = state();
    return usage && !usage->showingDemoData && usage->claudeQuotaEnabled;
}

bool UsagePageModel::hasUsage() const
{
    const UsageIntents::State* usage = state();
    return usage && !usage->usage.isEmpty();
}

UsageEmptyState UsagePageModel::emptyState() const
{
    // The tab first: a store may build its state anew on every read.
    const UsageTab tab = page() == u"trend" ? UsageTab::trend : UsageTab::quota;
    const UsageIntents::State* usage = state();
    const UsageIntents::State none;
    UsageEmptyState empty = UsageEmptyStates::words(tab, UsageEmptyStates::cause(usage ? *usage : none, tab));
    empty.connectCodexVisible = !(usage && usage->codexIsConnected);
    empty.connectCodexEnabled = usage && !usage->codexIsRefreshing;
    return empty;
}

bool UsagePageModel::noticeVisible() const
{
    const UsageIntents::State* usage = state();
    return usage && page() == u"trend" && !usage->showingDemoData && usage->codexIsConnected &&
           !usage->usage.isEmpty();
}

bool UsagePageModel::noticeOn() const
{
    const UsageIntents::State* usage = state();
    return usage && usage->localTokenHistory.value_or(false);
}

void UsagePageModel::shown()
{
    if (m_store)
        m_store->usage().usagePageShown();
}

void UsagePageModel::pressCodex()
{
    if (m_store)
        m_store->usage().refreshCodex(true);
}

void UsagePageModel::pressProvider(const QString& raw)
{
    const UsageIntents::State* usage = state();
    if (!usage)
        return;
    const AgentProvider provider(raw);
    if (usage->accountUsageStates.value(provider).enabled)
        m_store->usage().refreshAccountUsage(provider);
    else
        m_store->usage().connectLocalAgent(provider);
}

void UsagePageModel::copyKimiLogin()
{
    if (m_store)
        m_store->usage().copyText(kimiLoginCommand);
}

void UsagePageModel::openWorkBuddy()
{
    if (m_store)
        m_store->usage().openLocalAgent(AgentProvider::workBuddy);
}

void UsagePageModel::connectAgents()
{
    if (m_store)
        m_store->usage().showConnections();
}

void UsagePageModel::setTokenHistory(bool enabled)
{
    if (m_store)
        m_store->usage().setLocalTokenHistory(enabled);
}

} // namespace ferrolune
