#include "core/network/RequestCancellation.h"

namespace ferrolune {

void RequestCancellation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

} // namespace ferrolune
