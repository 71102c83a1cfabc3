/*
 * Pairs watchSession with unwatchSession on the same store and id, ending the old watch before a
 * new one starts; the QPointer skips the closing call once the store is gone.
 */
#include "app/workbench/SessionWatch.h"

#include "app/workbench/WorkbenchStore.h"

namespace ferrolune {

void SessionWatch::watch(WorkbenchStore* store, const QString& sessionID)
{
    if (m_store == store && m_sessionID == sessionID)
        return;
    reset();
    if (!store || sessionID.isEmpty())
        return;
    m_store = store;
    m_sessionID = sessionID;
    store->sessions().watchSession(sessionID);
}

void SessionWatch::reset()
{
    if (m_store)
        m_store->sessions().unwatchSession(m_sessionID);
    m_store.clear();
    m_sessionID.clear();
}

} // namespace ferrolune
