#include "app/usage/UsageCardsModel.h"

#include "app/design/LuneDateTexts.h"
#include "app/design/LuneTheme.h"
#include "app/usage/UsageLocale.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"
#include "core/usage/UsageLabels.h"

#include <QLocale>
#include <cmath>

namespace ferrolune {

using namespace Qt::StringLiterals;

UsageCardsModel::UsageCardsModel(QObject* parent) : QAbstractListModel(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &UsageCardsModel::refreshResetTexts);
    connect(&LuneTheme::shared(), &LuneTheme::paletteChanged, this, &UsageCardsModel::refreshResetTexts);
}

void UsageCardsModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, (parts<&pageState<UsageIntents>, &WorkbenchState::settings>),
                     &UsageCardsModel::reload))
        return;
    reload();
    Q_EMIT storeChanged();
}

void UsageCardsModel::reload()
{
    const QList<UsageSnapshot> usage =
        m_store ? m_store->state().page<UsageIntents>().usage : QList<UsageSnapshot>{};
    bool sameProviders = usage.size() == m_usage.size();
    for (qsizetype index = 0; sameProviders && index < usage.size(); ++index)
        sameProviders = usage[index].provider == m_usage[index].provider;
    if (!sameProviders) {
        beginResetModel();
        m_usage = usage;
        m_rows.clear();
        for (const UsageSnapshot& snapshot : m_usage)
            m_rows.append(rowValues(snapshot));
        endResetModel();
        return;
    }
    m_usage = usage;
    refreshResetTexts();
}

void UsageCardsModel::refreshResetTexts()
{
    for (qsizetype row = 0; row < m_usage.size(); ++row) {
        QHash<int, QVariant> values = rowValues(m_usage[row]);
        QList<int> changed;
        for (auto value = values.cbegin(); value != values.cend(); ++value) {
            if (m_rows[row].value(value.key()) != value.value())
                changed.append(value.key());
        }
        m_rows[row] = std::move(values);
        if (!changed.isEmpty())
            Q_EMIT dataChanged(index(int(row)), index(int(row)), changed);
    }
}

QHash<int, QVariant> UsageCardsModel::rowValues(const UsageSnapshot& snapshot) const
{
    QHash<int, QVariant> values;
    const QList<int> roles = roleNames().keys();
    for (const int role : roles)
        values.insert(role, roleValue(snapshot, role));
    return values;
}

int UsageCardsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_usage.size());
}

QHash<int, QByteArray> UsageCardsModel::roleNames() const
{
    return {{ProviderRole, "provider"},           {NameRole, "name"},
            {AccountLabelRole, "accountLabel"},   {WindowsRole, "windows"},
            {NoWindowsTextRole, "noWindowsText"}, {ReadTextRole, "readText"},
            {ReadToolTipRole, "readToolTip"},     {TokenTextRole, "tokenText"},
            {TokenToolTipRole, "tokenToolTip"},   {DisconnectedTextRole, "disconnectedText"}};
}

std::optional<bool> UsageCardsModel::isConnected(const UsageSnapshot& snapshot,
                                                 const UsageIntents::State& state)
{
    if (snapshot.isDemo)
        return std::nullopt;
    const AgentDescriptor::Quota quota = AgentCatalog::descriptor(snapshot.provider).quota;
    if (quota == AgentDescriptor::Quota::codexAccount)
        return state.codexIsConnected;
    if (quota == AgentDescriptor::Quota::officialHook)
        return state.claudeQuotaConnected;
    const auto found = state.accountUsageStates.constFind(snapshot.provider);
    return found != state.accountUsageStates.cend() && found->snapshot.has_value();
}

QString UsageCardsModel::resetLabel(const QuotaWindow& window, bool countdown, Instant now,
                                    const WorkbenchSettingsState& settings)
{
    if (!countdown)
        return window.resetsAt ? settings.clockText(*window.resetsAt) + LuneL(u" 重置"_s) : QString();
    if (!window.resetsAt)
        return window.amountUnit ? LuneL(u"到期时间以来源账户为准"_s) : LuneL(u"重置时间未知"_s);
    return LuneDateTexts::quotaResetCountdown(*window.resetsAt, now);
}

QColor UsageCardsModel::tintColor(const QString& tint)
{
    const LuneTheme& theme = LuneTheme::shared();
    if (tint == u"red")
        return QColor::fromRgbF(0.77f, 0.29f, 0.28f);
    if (tint == u"amber")
        return theme.amber();
    if (tint == u"mint")
        return theme.mint();
    return theme.secondary();
}

UsageQuotaWindowRow UsageCardsModel::windowRow(const QuotaWindow& window, const WorkbenchState& state,
                                               Instant now)
{
    const bool remaining = state.page<UsageIntents>().quotaRemaining;
    const std::optional<double> left = window.remainingPercent();
    UsageQuotaWindowRow row;
    row.label = LuneLocalization::shared().display(window.label);
    row.value = window.valueText(remaining);
    row.known = left.has_value();
    row.hasBar = left.has_value();
    row.detail =
        remaining ? LuneL(u"已用 "_s) + window.valueText(false) : LuneL(u"剩余 "_s) + window.valueText(true);
    row.reset = resetLabel(window, state.page<UsageIntents>().quotaCountdown, now, state.settings);
    static constexpr std::array tints{"secondary", "red", "amber", "mint"};
    row.tint = QString::fromLatin1(tints[size_t(UsageLabels::barTint(window.usedPercent))]);
    row.tintColor = tintColor(row.tint);
    if (!left)
        return row;
    row.percent = remaining ? *left : 100 - *left;
    row.unit = remaining ? LuneL(u"剩余"_s) : LuneL(u"已用"_s);
    row.barName = row.label + (remaining ? LuneL(u"剩余额度"_s) : LuneL(u"已用额度"_s));
    row.barValue = QString::number(std::lround(row.percent)) + u'%';
    return row;
}

QVariant UsageCardsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows[index.row()].value(role);
}

QVariant UsageCardsModel::roleValue(const UsageSnapshot& snapshot, int role) const
{
    if (!m_store)
        return {};
    const WorkbenchState& state = m_store->state();
    switch (role) {
    case ProviderRole:
        return snapshot.provider.rawValue();
    case NameRole:
        return snapshot.provider.name();
    case AccountLabelRole:
        return LuneLocalization::shared().display(snapshot.accountLabel).remove(LuneL(u" · 示例"_s));
    case WindowsRole: {
        QList<UsageQuotaWindowRow> rows;
        for (const QuotaWindow& window : snapshot.windows)
            rows.append(windowRow(window, state, m_store->now()));
        return QVariant::fromValue(rows);
    }
    case NoWindowsTextRole:
        return LuneL(u"来源暂未提供额度"_s);
    case ReadTextRole:
        return snapshot.isDemo
                   ? LuneL(u"示例额度"_s)
                   : LuneL(u"{0}读取"_s, LuneDateTexts::relativeTime(snapshot.updatedAt, m_store->now()));
    case ReadToolTipRole:
        return state.settings.dateTimeText(snapshot.updatedAt);
    case TokenTextRole:
        if (!snapshot.dailyTokens)
            return QString();
        return (snapshot.tokenHistory ? LuneL(u"本机今日已读取 "_s) : LuneL(u"今日 "_s)) +
               UsageLabels::tokenLabel(*snapshot.dailyTokens) + u" Token"_s;
    case TokenToolTipRole:
        if (!snapshot.dailyTokens)
            return QString();
        return usageLocale().toString(qlonglong(*snapshot.dailyTokens)) + LuneL(u" Token，不代表订阅余额"_s);
    case DisconnectedTextRole:
        return isConnected(snapshot, state.page<UsageIntents>()) == false
                   ? LuneL(u"未连接 · 这是上次读取的额度"_s)
                   : QString();
    }
    return {};
}

} // namespace ferrolune
