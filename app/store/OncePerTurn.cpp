/*
 * Uses one flag to fold repeated requests into a single queued call.
 */
#include "app/store/OncePerTurn.h"

namespace ferrolune {

void OncePerTurn::request()
{
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a request made by a receiver queues another turn.
            m_queued = false;
            Q_EMIT turned();
        },
        Qt::QueuedConnection);
}

} // namespace ferrolune
