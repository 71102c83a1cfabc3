#include "app/shell/WorkbenchSessionList.h"

#include "app/store/SessionSources.h"

namespace ferrolune {

WorkbenchSessionList::WorkbenchSessionList(QObject* parent) : QAbstractListModel(parent) {}

void WorkbenchSessionList::follow(SessionSources* sources)
{
    if (m_sources)
        disconnect(m_sources, nullptr, this, nullptr);
    m_sources = sources;
    if (m_sources)
        connect(m_sources, &SessionSources::sessionsChanged, this, &WorkbenchSessionList::reload);
    reload();
}

int WorkbenchSessionList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant WorkbenchSessionList::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AgentSession& session = m_sessions.at(index.row());
    switch (role) {
    case sessionIDRole:
        return session.id;
    case providerRole:
        return session.provider.rawValue();
    case Qt::DisplayRole:
    case titleRole:
        return session.title;
    case projectNameRole:
        return session.projectName;
    case phaseRole:
        return QString::fromLatin1(rawValue(session.phase));
    case updatedAtRole:
        return session.updatedAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkbenchSessionList::roleNames() const
{
    return {{sessionIDRole, "sessionID"},     {providerRole, "provider"}, {titleRole, "title"},
            {projectNameRole, "projectName"}, {phaseRole, "phase"},       {updatedAtRole, "updatedAt"}};
}

// The list is replaced whole: the store publishes whole lists, and a reset keeps the view simple.
void WorkbenchSessionList::reload()
{
    beginResetModel();
    m_sessions = m_sources ? m_sources->sessions() : QList<AgentSession>();
    endResetModel();
    Q_EMIT countChanged();
}

} // namespace ferrolune
