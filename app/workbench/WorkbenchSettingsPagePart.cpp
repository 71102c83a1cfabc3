/*
 * Fills the settings page's state from the continuity records and from the last connection check,
 * which the part keeps itself. Both intents change their input and mark the state stale under a
 * Publishing guard. The result is out before they return.
 */
#include "app/workbench/WorkbenchSettingsPagePart.h"

#include "app/store/ContinuityRecords.h"
#include "app/store/FerroluneStore.h"
#include "app/store/LocalAgentConnections.h"

namespace ferrolune {

void WorkbenchSettingsPagePart::build(WorkbenchState& state) const
{
    const ContinuityRecords& continuity = *store().continuityRecords();
    state.page<SettingsIntents>() = {
        .dataDirectory = store().dataDirectory(),
        .preferences = continuity.preferences(),
        .preferencesStorageError = continuity.storageError(),
        .diagnostics = m_diagnostics,
        .checkedAt = m_checkedAt,
    };
}

void WorkbenchSettingsPagePart::runDiagnostics()
{
    // The guard is declared first, so its destructor runs last, after markStale() below.
    // Publishing rebuilds only a stale state.
    const Publishing publishing(turn());
    LocalAgentConnections& connections = *store().localAgentConnections();
    m_diagnostics = {connections.localConnection(AgentProvider::codex, true),
                     connections.localConnection(AgentProvider::workBuddy, true)};
    m_checkedAt = turn().now();
    turn().markStale();
}

void WorkbenchSettingsPagePart::persistPreferences(const UserPreferences& preferences)
{
    const Publishing publishing(turn());
    ContinuityRecords& continuity = *store().continuityRecords();
    // The current records go back unchanged, since one call stores records and preferences
    // together.
    continuity.persist(continuity.records(), preferences);
    // A refused save publishes nothing: the controls show the stored value again.
    turn().markStale();
}

} // namespace ferrolune
