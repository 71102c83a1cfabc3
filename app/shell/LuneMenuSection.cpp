/*
 * Holds a flat list of menu entries as a Qt list model and runs an entry's action by row.
 * setEntries replaces the whole list through a model reset, while setEnabled reports only the rows
 * that changed. An entry without an action counts as a separator in both data and trigger.
 */
#include "app/shell/LuneMenuSection.h"

namespace ferrolune {

LuneMenuSection::LuneMenuSection(QObject* parent) : QAbstractListModel(parent) {}

void LuneMenuSection::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void LuneMenuSection::setEntries(QList<Entry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void LuneMenuSection::setEnabled(const std::function<bool(int row)>& enabled)
{
    for (int row = 0; row < m_entries.size(); ++row) {
        Entry& entry = m_entries[row];
        // The callback is not asked about a row without an action, so separators end up disabled.
        const bool now = entry.action && enabled(row);
        if (entry.enabled == now)
            continue;
        entry.enabled = now;
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed, {EnabledRole});
    }
}

int LuneMenuSection::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant LuneMenuSection::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& entry = m_entries.at(index.row());
    switch (role) {
    case TitleRole:
        return entry.title;
    case ShortcutRole:
        return entry.shortcut;
    case SeparatorRole:
        return !entry.action;
    case EnabledRole:
        // Checks the action too, because a separator's enabled flag starts out true.
        return entry.action && entry.enabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> LuneMenuSection::roleNames() const
{
    return {{TitleRole, "title"},
            {ShortcutRole, "shortcut"},
            {SeparatorRole, "separator"},
            {EnabledRole, "available"}};
}

void LuneMenuSection::trigger(int row) const
{
    // The row can come from QML, so one outside the list is ignored.
    if (row < 0 || row >= m_entries.size())
        return;
    const Entry& entry = m_entries.at(row);
    // A copy: the action may rebuild this section.
    if (const std::function<void()> action = entry.action; action && entry.enabled)
        action();
}

} // namespace ferrolune
