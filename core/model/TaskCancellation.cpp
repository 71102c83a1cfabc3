#include "core/model/TaskCancellation.h"

namespace ferrolune {

void TaskCancellation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

} // namespace ferrolune
