#pragma once

#include "app/store/StoreServices.h"

namespace ferrolune {

class CodexConnection;
class CodexHistory;
class CodexLiveActivity;
class ContinuityRecords;
class ConversationFiles;
class FerroluneStore;
class IdleProjects;
class LocalAgentConnections;
class ObservationLifecycle;
class PanelFeed;
class SessionSources;
class SourceOpening;
class WorkBuddySource;

// What the store's collaborators share: the services and each other. The store owns all of it
// and every collaborator lives exactly as long as the store.
struct StoreContext
{
    explicit StoreContext(StoreServices bundle) : services(std::move(bundle)) {}

    StoreServices services;

    FerroluneStore* store = nullptr;
    SessionSources* sessions = nullptr;
    ObservationLifecycle* observation = nullptr;
    CodexConnection* codex = nullptr;
    CodexHistory* codexHistory = nullptr;
    CodexLiveActivity* codexLive = nullptr;
    LocalAgentConnections* localAgents = nullptr;
    WorkBuddySource* workBuddy = nullptr;
    PanelFeed* panel = nullptr;
    ContinuityRecords* continuity = nullptr;
    IdleProjects* idle = nullptr;
    SourceOpening* opening = nullptr;
    ConversationFiles* files = nullptr;

    StoreClock& clock() const { return *services.clock; }
    Instant now() const { return services.clock->now(); }
    // A file directly inside the data directory.
    QString dataFile(const QString& name) const { return services.dataDirectory + u'/' + name; }
};

} // namespace ferrolune
