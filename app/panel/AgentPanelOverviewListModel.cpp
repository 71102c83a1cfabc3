#include "app/panel/AgentPanelOverviewListModel.h"

#include "app/panel/CompactPanelContent.h"
#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString AgentPanelOverviewListModel::quotaText(const AgentPanelOverview& row, bool remaining)
{
    if (row.balance)
        return LuneL(u"上次余额 "_s) + row.balance->valueText();
    if (row.quota && !row.quota->windows.isEmpty())
        return (remaining ? LuneL(u"剩余 "_s) : LuneL(u"已用 "_s)) +
               row.quota->windows.first().valueText(remaining);
    return row.quotaFallback;
}

QString AgentPanelOverviewListModel::toolTip(const AgentPanelOverview& row, bool showsQuota, bool remaining)
{
    QString text = row.provider.name() + u" · "_s + row.connectionLabel + u" · "_s + row.activityLabel;
    if (showsQuota)
        text += u" · "_s + quotaText(row, remaining);
    return text;
}

void AgentPanelOverviewListModel::update(const QList<AgentPanelOverview>& rows, bool showsQuota,
                                         bool remaining, const std::optional<AgentProvider>& selected)
{
    if (rows == m_rows && showsQuota == m_showsQuota && remaining == m_remaining && selected == m_selected)
        return;
    beginResetModel();
    m_rows = rows;
    m_showsQuota = showsQuota;
    m_remaining = remaining;
    m_selected = selected;
    endResetModel();
    Q_EMIT rowsChanged();
}

double AgentPanelOverviewListModel::gridHeight() const
{
    return CompactPanelContent::gridHeight(m_rows.size());
}

int AgentPanelOverviewListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AgentPanelOverviewListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AgentPanelOverview& row = m_rows.at(index.row());
    switch (role) {
    case ProviderRole:
        return row.provider.rawValue();
    case NameRole:
        return row.provider.name();
    case ConnectionLabelRole:
        return row.connectionLabel;
    case ActivityLabelRole:
        return row.activityLabel;
    case ActiveCountRole:
        return row.activeCount;
    case QuotaTextRole:
        return quotaText(row, m_remaining);
    case ToolTipRole:
        return toolTip(row, m_showsQuota, m_remaining);
    case SelectedRole:
        return m_selected == row.provider;
    default:
        return {};
    }
}

QHash<int, QByteArray> AgentPanelOverviewListModel::roleNames() const
{
    return {{ProviderRole, "provider"},
            {NameRole, "name"},
            {ConnectionLabelRole, "connectionLabel"},
            {ActivityLabelRole, "activityLabel"},
            {ActiveCountRole, "activeCount"},
            {QuotaTextRole, "quotaText"},
            {ToolTipRole, "toolTip"},
            {SelectedRole, "selected"}};
}

} // namespace ferrolune
