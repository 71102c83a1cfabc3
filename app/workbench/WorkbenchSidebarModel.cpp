#include "app/workbench/WorkbenchSidebarModel.h"

namespace ferrolune {

WorkbenchSidebarModel::WorkbenchSidebarModel(QObject* parent) : QAbstractListModel(parent) {}

void WorkbenchSidebarModel::setEntries(QList<Entry> entries)
{
    const bool sameFeatures =
        entries.size() == m_entries.size() &&
        std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(),
                   [](const Entry& a, const Entry& b) { return a.feature == b.feature; });
    if (!sameFeatures) {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
        return;
    }
    for (qsizetype row = 0; row < entries.size(); ++row) {
        if (entries.at(row) == m_entries.at(row))
            continue;
        m_entries[row] = entries.at(row);
        const QModelIndex changed = index(int(row));
        Q_EMIT dataChanged(changed, changed, {SelectedRole});
    }
}

void WorkbenchSidebarModel::retitle()
{
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), {TitleRole});
}

int WorkbenchSidebarModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant WorkbenchSidebarModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& entry = m_entries.at(index.row());
    switch (role) {
    case FeatureRole:
        return QString::fromLatin1(rawValue(entry.feature));
    case TitleRole:
        return title(entry.feature);
    case SymbolRole:
        return symbol(entry.feature);
    case SelectedRole:
        return entry.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkbenchSidebarModel::roleNames() const
{
    return {{FeatureRole, "feature"},
            {TitleRole, "title"},
            {SymbolRole, "symbolName"},
            {SelectedRole, "selected"}};
}

} // namespace ferrolune
