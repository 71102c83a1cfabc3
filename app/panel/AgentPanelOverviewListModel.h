#pragma once

#include "core/panel/AgentPanelOverview.h"

#include <QAbstractListModel>
#include <QtQmlIntegration>

namespace ferrolune {

// The provider grid of the preview and the opened panel: one card per visible provider.
// Roles: provider (id), name, connectionLabel, activityLabel, activeCount, quotaText, toolTip,
// selected.
class AgentPanelOverviewListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by CompactPanelModel")
    Q_PROPERTY(bool showsQuota READ showsQuota NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    // 0 without cards, else at most two lines of 74 plus 8.
    Q_PROPERTY(double gridHeight READ gridHeight NOTIFY rowsChanged)

public:
    enum Role
    {
        ProviderRole = Qt::UserRole + 1,
        NameRole,
        ConnectionLabelRole,
        ActivityLabelRole,
        ActiveCountRole,
        QuotaTextRole,
        ToolTipRole,
        SelectedRole
    };

    using QAbstractListModel::QAbstractListModel;
    Q_DISABLE_COPY_MOVE(AgentPanelOverviewListModel)

    // The balance, else the first quota window, else the fallback.
    static QString quotaText(const AgentPanelOverview& row, bool remaining);
    static QString toolTip(const AgentPanelOverview& row, bool showsQuota, bool remaining);

    void update(const QList<AgentPanelOverview>& rows, bool showsQuota, bool remaining,
                const std::optional<AgentProvider>& selected);

    bool showsQuota() const { return m_showsQuota; }
    int count() const { return static_cast<int>(m_rows.size()); }
    double gridHeight() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void rowsChanged();

private:
    QList<AgentPanelOverview> m_rows;
    bool m_showsQuota = false;
    bool m_remaining = true;
    std::optional<AgentProvider> m_selected;
};

} // namespace ferrolune
