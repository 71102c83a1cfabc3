#include "app/usage/UsageCardsModel.h"

#include "app/design/LuneDateTexts.h"
#include "app/design/LuneTheme.h"
#include "app/usage/UsageLocale.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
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
    if (!followStore(this, m_store, store, (parts<&WorkbenchState::usage, &WorkbenchState::settings>),
                     &UsageCardsModel::reload))
        return;
    reload();
    Q_EMIT storeChanged();
}

void UsageCardsModel::reload()
{
    const QList<UsageSnapshot> usage = m_store ? m_store->state().usage.usage : QList<UsageSnapshot>{};
    bool sameProviders = usage.size() == m_usage.size();
    for (qsizetype index = 0; sameProviders && index < usage.size(); ++index)
        sameProviders = usage[index].provider == m_usage[index].provider;
    if (!sameProviders) {
        beginResetModel();
        m_usage = usage;
        endResetModel();
        return;
    }
    m_usage = usage;
    refreshResetTexts();
}

void UsageCardsModel::refreshResetTexts()
{
    if (!m_usage.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_usage.size()) - 1));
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
                                                 const WorkbenchUsageState& state)
{
    if (snapshot.isDemo)
        return std::nullopt;
    if (snapshot.provider == AgentProvider::codex)
        return state.codexIsConnected;
    if (snapshot.provider == AgentProvider::claude)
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

QVariantMap UsageCardsModel::windowRow(const QuotaWindow& window, const WorkbenchState& state, Instant now)
{
    const LuneLocalization& localization = LuneLocalization::shared();
    const bool remaining = state.usage.quotaRemaining;
    const std::optional<double> left = window.remainingPercent();
    const QString label = localization.display(window.label);
    QVariantMap row{
        {u"label"_s, label},
        {u"value"_s, window.valueText(remaining)},
        {u"known"_s, left.has_value()},
        {u"hasBar"_s, left.has_value()},
        {u"detail"_s, remaining ? LuneL(u"已用 "_s) + window.valueText(false)
                                : LuneL(u"剩余 "_s) + window.valueText(true)},
        {u"reset"_s, resetLabel(window, state.usage.quotaCountdown, now, state.settings)},
    };
    static constexpr std::array tints{"secondary", "red", "amber", "mint"};
    const QString tint = QString::fromLatin1(tints[size_t(UsageLabels::barTint(window.usedPercent))]);
    row.insert(u"tintColor"_s, tintColor(tint));
    row.insert(u"tint"_s, tint);
    if (!left)
        return row;
    const double shown = remaining ? *left : 100 - *left;
    row.insert(u"unit"_s, remaining ? LuneL(u"剩余"_s) : LuneL(u"已用"_s));
    row.insert(u"percent"_s, shown);
    row.insert(u"barName"_s, label + (remaining ? LuneL(u"剩余额度"_s) : LuneL(u"已用额度"_s)));
    row.insert(u"barValue"_s, QString::number(std::lround(shown)) + u'%');
    return row;
}

QVariant UsageCardsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_usage.size() || !m_store)
        return {};
    const UsageSnapshot& snapshot = m_usage[index.row()];
    const WorkbenchState& state = m_store->state();
    switch (role) {
    case ProviderRole:
        return snapshot.provider.rawValue();
    case NameRole:
        return snapshot.provider.name();
    case AccountLabelRole:
        return LuneLocalization::shared().display(snapshot.accountLabel).remove(LuneL(u" · 示例"_s));
    case WindowsRole: {
        QVariantList rows;
        for (const QuotaWindow& window : snapshot.windows)
            rows.append(windowRow(window, state, m_store->now()));
        return rows;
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
        return isConnected(snapshot, state.usage) == false ? LuneL(u"未连接 · 这是上次读取的额度"_s)
                                                           : QString();
    }
    return {};
}

} // namespace ferrolune
