#pragma once

#include <QPointer>
#include <QString>

namespace ferrolune {

class WorkbenchStore;

// A page's watch of one session's facts in the store: watching another session, or another
// store, or going away ends the previous watch.
class SessionWatch final
{
public:
    SessionWatch() = default;
    ~SessionWatch() { reset(); }
    Q_DISABLE_COPY_MOVE(SessionWatch)

    // An empty id watches nothing.
    void watch(WorkbenchStore* store, const QString& sessionID);
    void reset();

private:
    QPointer<WorkbenchStore> m_store;
    QString m_sessionID;
};

} // namespace ferrolune
