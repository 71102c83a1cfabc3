#pragma once

#include "app/workbench/SessionDetail.h"
#include "app/workbench/SessionWatch.h"
#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The detail of one expanded session row: derived again on every published state, and the
// detail's controls, each a call of the store. It watches its session meanwhile.
class SessionDetailModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString sessionId READ sessionID WRITE setSessionID NOTIFY sessionIDChanged)
    Q_PROPERTY(ferrolune::SessionDetail detail READ detail NOTIFY detailChanged)

public:
    explicit SessionDetailModel(QObject* parent = nullptr);
    ~SessionDetailModel() override;
    Q_DISABLE_COPY_MOVE(SessionDetailModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    const QString& sessionID() const { return m_sessionID; }
    void setSessionID(const QString& id);
    const SessionDetail& detail() const { return m_detail; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void copyTitle();
    Q_INVOKABLE void progress();
    Q_INVOKABLE void popout();

Q_SIGNALS:
    void storeChanged();
    void sessionIDChanged();
    void detailChanged();

private:
    std::optional<AgentSession> session() const;
    void update();

    QPointer<WorkbenchStore> m_store;
    QString m_sessionID;
    SessionWatch m_watch;
    SessionDetail m_detail;
};

} // namespace ferrolune
