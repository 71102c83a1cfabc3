/*
 * Presents the features to QML as a flat, read-only list. A new list replaces the old one under a
 * model reset, while retitle() only announces that titles must be read again. That is enough
 * because data() looks each title up when asked and stores none.
 */
#include "app/workbench/WorkbenchSidebarModel.h"

namespace ferrolune {

WorkbenchSidebarModel::WorkbenchSidebarModel(QObject* parent) : QAbstractListModel(parent) {}

void WorkbenchSidebarModel::setFeatures(QList<LuneFeature> features)
{
    if (features == m_features)
        return;
    beginResetModel();
    m_features = std::move(features);
    endResetModel();
}

void WorkbenchSidebarModel::retitle()
{
    // An empty list would give a last row of -1, which is no valid index.
    if (!m_features.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_features.size()) - 1), {TitleRole});
}

int WorkbenchSidebarModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_features.size());
}

QVariant WorkbenchSidebarModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LuneFeature feature = m_features.at(index.row());
    switch (role) {
    case FeatureRole:
        return QString::fromLatin1(rawValue(feature));
    case TitleRole:
        return title(feature);
    case SymbolRole:
        return symbol(feature);
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkbenchSidebarModel::roleNames() const
{
    return {{FeatureRole, "feature"}, {TitleRole, "title"}, {SymbolRole, "symbolName"}};
}

} // namespace ferrolune
