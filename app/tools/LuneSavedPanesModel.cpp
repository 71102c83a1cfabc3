#include "app/tools/LuneSavedPanesModel.h"

namespace ferrolune {

LuneSavedPanesModel::LuneSavedPanesModel(QObject* parent) : QAbstractListModel(parent) {}

int LuneSavedPanesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_panes.size());
}

QVariant LuneSavedPanesModel::data(const QModelIndex& index, int role) const
{
    if (index.parent().isValid() || index.row() < 0 || index.row() >= m_panes.size())
        return {};
    const LuneSavedPane& pane = m_panes.at(index.row());
    switch (role) {
    case DirectoryRole:
        return pane.directory;
    case CommandRole:
        return pane.command;
    default:
        return {};
    }
}

QHash<int, QByteArray> LuneSavedPanesModel::roleNames() const
{
    return {{DirectoryRole, "directory"}, {CommandRole, "command"}};
}

void LuneSavedPanesModel::reset(QList<LuneSavedPane> panes)
{
    beginResetModel();
    m_panes = std::move(panes);
    endResetModel();
}

void LuneSavedPanesModel::append(LuneSavedPane pane)
{
    const auto row = static_cast<int>(m_panes.size());
    beginInsertRows({}, row, row);
    m_panes.append(std::move(pane));
    endInsertRows();
}

void LuneSavedPanesModel::removeId(const QUuid& id)
{
    for (auto row = static_cast<int>(m_panes.size()) - 1; row >= 0; --row) {
        if (m_panes.at(row).id != id)
            continue;
        beginRemoveRows({}, row, row);
        m_panes.removeAt(row);
        endRemoveRows();
    }
}

void LuneSavedPanesModel::setDirectory(int row, const QString& directory)
{
    setField(row, &LuneSavedPane::directory, directory, DirectoryRole);
}

void LuneSavedPanesModel::setCommand(int row, const QString& command)
{
    setField(row, &LuneSavedPane::command, command, CommandRole);
}

void LuneSavedPanesModel::setField(int row, QString LuneSavedPane::*field, const QString& value, int role)
{
    if (row < 0 || row >= m_panes.size() || m_panes.at(row).*field == value)
        return;
    m_panes[row].*field = value;
    Q_EMIT dataChanged(index(row), index(row), {role});
}

} // namespace ferrolune
