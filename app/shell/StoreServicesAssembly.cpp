/*
 * Builds the set of services the store runs on and returns it by value. Some are made at once,
 * others are left as functions that make a new object per call, because their file path or
 * provider is known only to the caller. The clock and the URL opener are shared by address with
 * other services, so they come first; each sits on the heap and keeps its address when the set is
 * moved.
 */
#include "app/shell/StoreServicesAssembly.h"

#include "app/connections/LocalDirectoryController.h"
#include "app/harness/DeepSeekHarnessServiceController.h"
#include "app/hooks/OfficialHookController.h"
#include "app/servers/OpenCodeServerController.h"
#include "app/shell/Clipboard.h"
#include "app/shell/UrlOpener.h"
#include "app/store/SystemStoreClock.h"
#include "app/usage/AccountUsageController.h"
#include "app/usage/CodexUsageHistoryController.h"
#include "app/workbench/SourceOpeningService.h"
#include "core/connections/SessionDirectoryReadSource.h"
#include "core/continuity/IdleProjectBook.h"
#include "core/continuity/IdleProjectDetector.h"
#include "core/continuity/ReminderInbox.h"
#include "core/conversations/ConversationFileConnection.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/harness/DeepSeekHarnessWeb.h"
#include "core/servers/OpenCodeServerHTTP.h"
#include "core/usage/AccountUsageHTTP.h"
#include "platform/UptimeClock.h"

namespace ferrolune {

StoreServices StoreServicesAssembly::assemble(const QString& dataDirectory,
                                              LuneAppSettingsInterface& settings, const QString& home,
                                              StoreServices::Environment environment)
{
    StoreServices services;
    services.dataDirectory = dataDirectory;
    services.environment = environment;
    // Borrowed, unlike the services below, which the set owns.
    services.settings = &settings;
    services.clock = std::make_unique<SystemStoreClock>();
    services.clipboard = std::make_unique<Clipboard>();
    services.urlOpener = std::make_unique<UrlOpener>();

    services.accountUsageController = std::make_unique<AccountUsageController>(
        dataDirectory, AccountUsageReader(home, std::make_shared<AccountUsageHTTP>(), environment),
        &UptimeClock::continuous);
    // The Codex home comes from the environment rather than from the home parameter, while the
    // history is stored under the data directory: /data gives /data/codex-token-history.json.
    services.codexUsageHistoryController =
        std::make_unique<CodexUsageHistoryController>(std::make_shared<CodexUsageHistoryReader>(
            CodexUsageHistoryReader::defaultHome(environment),
            dataDirectory + QStringLiteral("/codex-token-history.json")));
    // The directory reader's own limit, not the settings' sessionLimit: the archive keeps 500.
    services.directoryController = std::make_unique<LocalDirectoryController>(
        dataDirectory,
        std::make_shared<SessionDirectoryReadSource>(LocalSessionDirectoryReader(home, environment, 200)),
        AgentInstallationScanner(home, std::nullopt, std::nullopt, environment), &UptimeClock::uptime);
    services.officialHookController = std::make_unique<OfficialHookController>(
        OfficialHookController::Location{OfficialHookController::applicationBundle(), dataDirectory, home,
                                         OfficialHookController::environmentOf(services.environment)},
        true);
    // This controller and the next take the clock by reference, so it must exist by now.
    services.openCodeServerController =
        std::make_unique<OpenCodeServerController>(std::make_shared<OpenCodeServerHTTP>(), *services.clock);
    services.deepSeekHarnessServiceController =
        DeepSeekHarnessServiceController::forApplication(*services.clock);

    // Captures nothing, so it stays valid however the set is moved; each call hands the caller
    // ownership of a new repository.
    services.importedRepository = [](const QString& path) {
        return std::make_unique<ImportedSessionRepository>(path);
    };
    services.reminderInbox = [](const QString& file) { return std::make_unique<ReminderInbox>(file); };
    services.idleBook = [](const QString& file) { return std::make_unique<IdleProjectBook>(file); };
    services.fileConnection = [] { return std::make_unique<ConversationFileConnection>(); };
    services.idleProjectDetector = std::make_unique<IdleProjectDetector>();
    // The lambda takes the opener's own address. Capturing the local set by reference would leave
    // it dangling once this function returns.
    UrlOpenerInterface* opener = services.urlOpener.get();
    // Confirming the default URL is passed on as a function, so it is not done during assembly.
    services.sourceOpeningService = [opener](std::optional<AgentProvider> provider) {
        return std::make_unique<SourceOpeningService>(std::move(provider), *opener,
                                                      [] { return DeepSeekHarnessWeb::confirmDefaultURL(); });
    };
    return services;
}

} // namespace ferrolune
