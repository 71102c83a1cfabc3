#pragma once

#include "app/store/FerroluneStore.h"
#include "core/sessions/workbuddy/WorkBuddyReadSnapshot.h"
#include "testsupport/store/FakeAccountUsageController.h"
#include "testsupport/store/FakeCodexUsageHistoryController.h"
#include "testsupport/store/FakeDeepSeekHarnessController.h"
#include "testsupport/store/FakeImportedSessionRepository.h"
#include "testsupport/store/FakeLocalDirectoryController.h"
#include "testsupport/store/FakeOfficialHookController.h"
#include "testsupport/store/FakeOpenCodeServerController.h"
#include "testsupport/store/FakeSettings.h"
#include "testsupport/store/FakeStoreClock.h"

#include <memory>

namespace ferrolune {

// The real store over a real data directory, with fakes for the services of later subsystems
// and for time. Adjust the fakes (and services()) before build(); they stay reachable after.
class StoreOverFakes
{
public:
    explicit StoreOverFakes(QString dataDirectory);
    ~StoreOverFakes();
    StoreOverFakes(const StoreOverFakes&) = delete;
    StoreOverFakes& operator=(const StoreOverFakes&) = delete;

    // Builds the store once; later calls return it.
    FerroluneStore& build();
    FerroluneStore& store() { return *m_store; }
    // Releases the store, as the application's end does.
    void release() { m_store.reset(); }
    // Lets queued work (the Codex cache load, detached results) finish.
    static void settle();
    // Runs the event loop until the store's Codex cache load has ended (or 10 s passed); false
    // when it did not end.
    bool waitForCacheLoad();
    // Timers and queued calls need an application object; made once per process.
    static void ensureApplication();

    // The bundle the store is built over; empty after build().
    StoreServices& services() { return m_services; }

    // What WorkBuddy's process and database say when the store's activity loop asks: since when
    // it runs (nothing: it does not) and what a read of its database gives.
    struct WorkBuddyFeed
    {
        std::optional<Instant> launchedAt;
        WorkBuddyReadSnapshot read;
        int reads = 0;
    };
    // Has the store's WorkBuddy activity loop read `workBuddy` instead of the database and the
    // process table; before build(). The loop runs once the user connects WorkBuddy.
    WorkBuddyFeed& feedWorkBuddy();

    FakeSettings settings;
    std::shared_ptr<ImportedLoad> importedLoad = std::make_shared<ImportedLoad>();
    FakeStoreClock* clock;
    FakeAccountUsageController* accountUsage;
    FakeCodexUsageHistoryController* tokenHistory;
    FakeLocalDirectoryController* directory;
    FakeOfficialHookController* officialHooks;
    FakeOpenCodeServerController* openCode;
    FakeDeepSeekHarnessController* harness;

private:
    StoreServices m_services;
    std::shared_ptr<WorkBuddyFeed> m_workBuddy = std::make_shared<WorkBuddyFeed>();
    std::unique_ptr<FerroluneStore> m_store;
};

} // namespace ferrolune
