#pragma once

#include "core/model/AgentSession.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

class SessionSources;

// The store's sessions as rows for the workbench list, newest first as the store keeps them.
// Roles: sessionID, provider (raw value), title, projectName, phase (raw value), updatedAt
// (an Instant, seconds since 2001).
class WorkbenchSessionList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workbench window")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role
    {
        sessionIDRole = Qt::UserRole + 1,
        providerRole,
        titleRole,
        projectNameRole,
        phaseRole,
        updatedAtRole
    };

    explicit WorkbenchSessionList(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WorkbenchSessionList)

    // Follows `sources` from now on; nothing when null.
    void follow(SessionSources* sources);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_sessions.size()); }

Q_SIGNALS:
    void countChanged();

private:
    void reload();

    SessionSources* m_sources = nullptr;
    QList<AgentSession> m_sessions;
};

} // namespace ferrolune
