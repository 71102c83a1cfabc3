#pragma once

#include "core/notifications/NotificationEventSnapshot.h"

namespace ferrolune {

class FerroluneStore;

// What the notifications are recomputed from at `now`: the store's due records, idle projects,
// hook observations and the sessions merge's decision, read as they stand. In demo mode only
// that mode is filled in, since nothing is notified then.
NotificationEventSnapshot::State notificationEventState(FerroluneStore& store, Instant now);

} // namespace ferrolune
