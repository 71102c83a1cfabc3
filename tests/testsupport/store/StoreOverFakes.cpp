#include "testsupport/store/StoreOverFakes.h"

#include "testsupport/store/InertServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace ferrolune {

namespace {

template <typename T> T* keep(std::unique_ptr<T> made, std::unique_ptr<T>& slot)
{
    T* raw = made.get();
    slot = std::move(made);
    return raw;
}

template <typename Interface, typename T> T* keepAs(std::unique_ptr<T> made, std::unique_ptr<Interface>& slot)
{
    T* raw = made.get();
    slot = std::move(made);
    return raw;
}

} // namespace

void StoreOverFakes::ensureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "store_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

StoreOverFakes::StoreOverFakes(QString dataDirectory)
{
    ensureApplication();
    m_services.dataDirectory = std::move(dataDirectory);
    m_services.settings = &settings;
    clock = keepAs(std::make_unique<FakeStoreClock>(), m_services.clock);
    accountUsage = keepAs(std::make_unique<FakeAccountUsageController>(), m_services.accountUsageController);
    tokenHistory =
        keepAs(std::make_unique<FakeCodexUsageHistoryController>(), m_services.codexUsageHistoryController);
    directory = keepAs(std::make_unique<FakeLocalDirectoryController>(), m_services.directoryController);
    officialHooks = keepAs(std::make_unique<FakeOfficialHookController>(), m_services.officialHookController);
    openCode = keepAs(std::make_unique<FakeOpenCodeServerController>(), m_services.openCodeServerController);
    harness = keepAs(std::make_unique<FakeDeepSeekHarnessController>(),
                     m_services.deepSeekHarnessServiceController);
    // No real WorkBuddy database is read by a store test.
    m_services.workBuddyReader = []() -> QCoro::Task<QList<AgentSession>> {
        co_return QList<AgentSession>{};
    };
    m_services.workBuddyApplicationLaunch = [] { return std::optional<Instant>(); };
    m_services.importedRepository = [load = importedLoad](const QString&) {
        return std::make_unique<FakeImportedSessionRepository>(load);
    };
    m_services.reminderInbox = [](const QString&) { return std::make_unique<InertReminderInbox>(); };
    m_services.idleBook = [](const QString&) { return std::make_unique<InertIdleProjectBook>(); };
    m_services.fileConnection = [] { return std::make_unique<InertConversationFileConnection>(); };
    m_services.idleProjectDetector = std::make_unique<InertIdleProjectDetector>();
    m_services.sourceOpeningService = [](std::optional<AgentProvider>) {
        return std::make_unique<InertSourceOpeningService>();
    };
    m_services.clipboard = std::make_unique<RecordingClipboard>();
    m_services.urlOpener = std::make_unique<RecordingUrlOpener>();
}

StoreOverFakes::~StoreOverFakes() = default;

namespace {

QCoro::Task<WorkBuddyReadSnapshot> readFeed(std::shared_ptr<StoreOverFakes::WorkBuddyFeed> feed)
{
    ++feed->reads;
    // A copy: the task's promise moves from what it is given.
    co_return WorkBuddyReadSnapshot(feed->read);
}

} // namespace

StoreOverFakes::WorkBuddyFeed& StoreOverFakes::feedWorkBuddy()
{
    m_services.workBuddyActivityReader = [feed = m_workBuddy](Instant) { return readFeed(feed); };
    m_services.workBuddyApplicationLaunch = [feed = m_workBuddy] { return feed->launchedAt; };
    return *m_workBuddy;
}

FerroluneStore& StoreOverFakes::build()
{
    if (!m_store)
        m_store = std::make_unique<FerroluneStore>(std::move(m_services));
    return *m_store;
}

bool StoreOverFakes::waitForCacheLoad()
{
    QDeadlineTimer deadline(10000);
    while (!m_store->codexConnection()->cacheLoaded() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return m_store->codexConnection()->cacheLoaded();
}

void StoreOverFakes::settle()
{
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace ferrolune
