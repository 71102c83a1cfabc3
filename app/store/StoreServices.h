#pragma once

#include "app/store/AccountUsageControllerInterface.h"
#include "app/store/ClipboardInterface.h"
#include "app/store/CodexUsageHistoryControllerInterface.h"
#include "app/store/DeepSeekHarnessServiceControllerInterface.h"
#include "app/store/LocalDirectoryControllerInterface.h"
#include "app/store/LuneAppSettingsInterface.h"
#include "app/store/OfficialHookControllerInterface.h"
#include "app/store/OpenCodeServerControllerInterface.h"
#include "app/store/SourceOpeningServiceInterface.h"
#include "app/store/StoreClock.h"
#include "app/store/UrlOpenerInterface.h"
#include "core/codex/activity/CodexActivityObserving.h"
#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/codex/cache/CodexCacheIO.h"
#include "core/codex/resources/AgentResourceSnapshot.h"
#include "core/codex/resources/CodexResourceObserving.h"
#include "core/continuity/IdleProjectBookInterface.h"
#include "core/continuity/IdleProjectDetectorInterface.h"
#include "core/continuity/ReminderInboxInterface.h"
#include "core/conversations/ConversationFileConnectionInterface.h"
#include "core/conversations/ImportedSessionRepositoryInterface.h"
#include "core/sessions/workbuddy/WorkBuddyReadSnapshot.h"

#include <QCoroTask>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

// Everything the store is built over: the data directory, the services of later subsystems and
// the optional substitutes of its default readers. The shell assembles the real bundle; tests
// assemble one over fakes. The store takes ownership of every owned pointer. A member whose
// comment says what "empty" means is optional; every other one is required.
struct StoreServices
{
    using Environment = QHash<QString, QString>;
    template <typename T> using FileFactory = std::function<std::unique_ptr<T>(const QString& fileURL)>;
    using ActivityCallback = std::function<void(QHash<QString, CodexActivitySnapshot>)>;
    using ResourceCallback = std::function<void(const std::optional<AgentResourceSnapshot>&)>;

    QString dataDirectory;
    // The process environment, for the Codex home.
    Environment environment;
    // Nothing: the read-only client finds the executable itself.
    std::optional<QString> codexExecutable;
    // Empty: the default session-log watcher.
    std::function<std::unique_ptr<CodexActivityObserving>(ActivityCallback)> codexActivityFactory;
    // Empty: the cache over codex-connection.json.
    std::shared_ptr<CodexCacheIO> codexCacheIO;
    // Empty: the default process sampler, started only beside the default watcher.
    std::function<std::unique_ptr<CodexResourceObserving>(ResourceCallback)> codexResourceFactory;

    // Outlives the store. The clock and the system services come before the controllers that
    // are given them, so they are destroyed after them.
    LuneAppSettingsInterface* settings = nullptr;
    std::unique_ptr<StoreClock> clock;
    std::unique_ptr<ClipboardInterface> clipboard;
    std::unique_ptr<UrlOpenerInterface> urlOpener;

    std::unique_ptr<AccountUsageControllerInterface> accountUsageController;
    std::unique_ptr<CodexUsageHistoryControllerInterface> codexUsageHistoryController;
    std::unique_ptr<LocalDirectoryControllerInterface> directoryController;
    std::unique_ptr<OfficialHookControllerInterface> officialHookController;
    std::unique_ptr<OpenCodeServerControllerInterface> openCodeServerController;
    std::unique_ptr<DeepSeekHarnessServiceControllerInterface> deepSeekHarnessServiceController;

    // Empty: the default database reader. Given, it also replaces the activity reader.
    std::function<QCoro::Task<QList<AgentSession>>()> workBuddyReader;
    // Empty: the default activity reader (unless workBuddyReader is given).
    std::function<QCoro::Task<WorkBuddyReadSnapshot>(Instant launchedAt)> workBuddyActivityReader;
    // Empty: the launch date of the running WorkBuddy application.
    std::function<std::optional<Instant>()> workBuddyApplicationLaunch;

    FileFactory<ImportedSessionRepositoryInterface> importedRepository;
    FileFactory<ReminderInboxInterface> reminderInbox;
    FileFactory<IdleProjectBookInterface> idleBook;
    std::function<std::unique_ptr<ConversationFileConnectionInterface>()> fileConnection;
    std::unique_ptr<IdleProjectDetectorInterface> idleProjectDetector;
    std::function<std::unique_ptr<SourceOpeningServiceInterface>(std::optional<AgentProvider>)>
        sourceOpeningService;
};

} // namespace ferrolune
