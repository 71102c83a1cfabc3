/*
 * Releases held calls from the event loop, after the caller has returned.
 */
#include "tests/app/notifications/FakeNotificationTransport.h"

#include <QTimer>

namespace ferrolune::test {

void FakeNotificationTransport::open()
{
    QTimer::singleShot(0, &gate, [this] { Q_EMIT gate.opened(); });
}

} // namespace ferrolune::test
