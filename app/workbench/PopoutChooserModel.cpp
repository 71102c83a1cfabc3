/*
 * Lists the sessions that can be opened in a window of their own and narrows them by a search
 * text. A new store, a change in its sessions or limit, and a new search all lead to refresh,
 * which copies what it needs from the store, filters it through listed and resets the model. open
 * then hands the session of a row back to the store's board, so row numbers are valid only until
 * the next refresh.
 */
#include "app/workbench/PopoutChooserModel.h"

#include "app/workbench/SessionRow.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneLocalization.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

PopoutChooserModel::PopoutChooserModel(QObject* parent) : QAbstractListModel(parent)
{
    // Only the marker is in the interface language: the rows and their delegates stay.
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this, [this] {
        // With no rows the last index would be row -1, which is not a valid range to announce.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {MarkerRole});
    });
}

// Keeps the order of the sessions, and an empty search matches each of them. The limit counts
// matches, not sessions looked at: with limit 2 and a search that fits the second, third and
// fourth session, the second and third are returned.
QList<AgentSession> PopoutChooserModel::listed(const QList<AgentSession>& sessions, const QString& search,
                                               qint64 limit)
{
    QList<AgentSession> result;
    for (const auto& session : sessions) {
        // Tested before appending, so a limit of zero or less gives an empty list.
        if (result.size() >= limit)
            break;
        // Title and agent name are joined without a separator, so a search may span both.
        if (search.isEmpty() ||
            (session.title + session.provider.name()).contains(search, Qt::CaseInsensitive))
            result.append(session);
    }
    return result;
}

void PopoutChooserModel::setStore(WorkbenchStore* store)
{
    // Only the sessions and their limit are listed here.
    const auto listedPart = [](const WorkbenchState& state) {
        return std::make_tuple(state.sessions.sessions, state.settings.sessionLimit);
    };
    if (!followStore(this, m_store, store, listedPart, &PopoutChooserModel::refresh))
        return;
    Q_EMIT storeChanged();
    refresh();
}

void PopoutChooserModel::setSearch(const QString& search)
{
    if (m_search == search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
    refresh();
}

void PopoutChooserModel::refresh()
{
    // m_store is a QPointer, so a destroyed store reads as null here and leaves no sessions, a
    // limit of 0 and the placeholder showing.
    m_sessions = m_store ? m_store->state().sessions.sessions : QList<AgentSession>();
    m_sessionLimit = m_store ? m_store->state().settings.sessionLimit : 0;
    beginResetModel();
    m_rows = listed(m_sessions, m_search, m_sessionLimit);
    m_storeEmpty = m_sessions.isEmpty();
    endResetModel();
    // Sent after the reset has ended, so whoever reads showsPlaceholder in response sees it
    // together with the new rows.
    Q_EMIT rowsChanged();
}

int PopoutChooserModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant PopoutChooserModel::data(const QModelIndex& index, int role) const
{
    // Rejects foreign, stale and out-of-range indexes before m_rows.at, which requires a valid
    // position.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AgentSession& session = m_rows.at(index.row());
    switch (role) {
    case SessionIdRole:
        return session.id;
    case TitleRole:
        return session.title;
    case ProviderRole:
        return session.provider.rawValue();
    case MarkerRole:
        return SessionRow::markerOf(session);
    default:
        return {};
    }
}

QHash<int, QByteArray> PopoutChooserModel::roleNames() const
{
    return {{SessionIdRole, "sessionId"},
            {TitleRole, "title"},
            {ProviderRole, "provider"},
            {MarkerRole, "marker"}};
}

void PopoutChooserModel::open(int row)
{
    // The row comes from QML and may be outdated after a refresh; one outside the list is ignored.
    if (m_store && row >= 0 && row < m_rows.size())
        m_store->board().openPopout(m_rows.at(row));
}

} // namespace ferrolune
