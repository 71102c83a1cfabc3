// The settings window's part of the adapter: data directory, reminder preferences, diagnostics.
#include "app/store/ContinuityRecords.h"
#include "app/store/FerroluneStore.h"
#include "app/store/LocalAgentConnections.h"
#include "app/workbench/FerroluneWorkbenchStore.h"

namespace ferrolune {

// Follows preferencesChanged only, because the other values of this page that change here, the
// diagnostics and their time, are members without a signal; the method that sets them marks the
// state stale itself.
void FerroluneWorkbenchStore::followSettingsPage()
{
    connect(m_store.continuityRecords(), &ContinuityRecords::preferencesChanged, this,
            [this] { markStale(); });
}

WorkbenchSettingsPageState FerroluneWorkbenchStore::settingsPageState() const
{
    const ContinuityRecords& continuity = *m_store.continuityRecords();
    return {
        .dataDirectory = m_store.dataDirectory(),
        .preferences = continuity.preferences(),
        .preferencesStorageError = continuity.storageError(),
        .diagnostics = m_diagnostics,
        .checkedAt = m_checkedAt,
    };
}

void FerroluneWorkbenchStore::runDiagnostics()
{
    const Publishing publishing(*this);
    LocalAgentConnections& connections = *m_store.localAgentConnections();
    // Replaces the whole list, so a later run never mixes old and new results; Codex comes first,
    // WorkBuddy second.
    m_diagnostics = {connections.localConnection(AgentProvider::codex, true),
                     connections.localConnection(AgentProvider::workBuddy, true)};
    // Taken after both reads, so the shown time is not earlier than the results it stands for.
    m_checkedAt = now();
    markStale();
}

void FerroluneWorkbenchStore::persistPreferences(const UserPreferences& preferences)
{
    const Publishing publishing(*this);
    ContinuityRecords& continuity = *m_store.continuityRecords();
    // persist takes records and preferences together, so the current records are handed back as
    // they are.
    continuity.persist(continuity.records(), preferences);
    // A refused save publishes nothing: the controls show the stored value again.
    markStale();
}

} // namespace ferrolune
