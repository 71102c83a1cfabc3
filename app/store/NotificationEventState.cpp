/*
 * Reads the store's parts one after another into a single value, without waiting in between, so
 * the notification code gets its input as one snapshot. Demo mode ends the reading early.
 */
#include "app/store/NotificationEventState.h"

#include "app/store/CodexConnection.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"
#include "app/store/SessionSources.h"

namespace ferrolune {

NotificationEventSnapshot::State notificationEventState(FerroluneStore& store, Instant now)
{
    NotificationEventSnapshot::State state;
    state.now = now;
    state.showingDemoData = store.sessionSources()->showingDemoData();
    // The time and the demo flag are already set here; the remaining fields keep their defaults.
    if (state.showingDemoData)
        return state;
    const ContinuityRecords& continuity = *store.continuityRecords();
    state.dueRecords = continuity.dueRecords();
    state.preferences = continuity.preferences();
    state.idleProjects = store.idleProjects()->idleProjects();
    state.idleThresholdDays = store.idleProjects()->idleBook().archive().thresholdDays;
    // The hook controller may be absent; hookObservations then keeps its default.
    if (const auto& hooks = store.services().officialHookController)
        state.hookObservations = hooks->notificationObservations();
    state.codexIsConnected = store.codexConnection()->codexIsConnected();
    state.sessions = store.sessionSources()->sessions();
    state.liveTasks = store.sessionSources()->liveTasks();
    return state;
}

} // namespace ferrolune
