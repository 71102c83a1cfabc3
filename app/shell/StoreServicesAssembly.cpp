#include "app/shell/StoreServicesAssembly.h"

#include "app/panel/AgentPanelOverviewBuilder.h"
#include "app/panel/LiveTaskDetailBuilder.h"
#include "app/shell/Clipboard.h"
#include "app/shell/DirectorySessionsStandIn.h"
#include "app/shell/InertStoreServices.h"
#include "app/shell/UrlOpener.h"
#include "app/store/SystemStoreClock.h"
#include "app/workbench/SourceOpeningService.h"
#include "core/conversations/ConversationFileConnection.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/navigation/SourceOpenError.h"

namespace ferrolune {

StoreServices StoreServicesAssembly::assemble(const QString& dataDirectory,
                                              LuneAppSettingsInterface& settings, const QString& home,
                                              StoreServices::Environment environment)
{
    StoreServices services;
    services.dataDirectory = dataDirectory;
    services.environment = environment;
    services.settings = &settings;
    services.clock = std::make_unique<SystemStoreClock>();
    services.clipboard = std::make_unique<Clipboard>();
    services.urlOpener = std::make_unique<UrlOpener>();

    // TODO(Usage and quota): the account usage controller and the token history.
    services.accountUsageController = std::make_unique<InertAccountUsageController>();
    services.codexUsageHistoryController = std::make_unique<InertCodexUsageHistoryController>();
    // TODO(Connections page): the directory connections the user switches on.
    services.directoryController = std::make_unique<DirectorySessionsStandIn>(
        home, std::move(environment), static_cast<int>(settings.value().sessionLimit));
    // TODO(Official hook connections), TODO(Local servers and OpenCode), TODO(DeepSeek harness).
    services.officialHookController = std::make_unique<InertOfficialHookController>();
    services.openCodeServerController = std::make_unique<InertOpenCodeServerController>();
    services.deepSeekHarnessServiceController = std::make_unique<InertDeepSeekHarnessController>();

    services.importedRepository = [](const QString& path) {
        return std::make_unique<ImportedSessionRepository>(path);
    };
    // TODO(Continuity): its repositories and services.
    services.reminderInbox = [](const QString&) { return std::make_unique<InertReminderInbox>(); };
    services.idleBook = [](const QString&) { return std::make_unique<InertIdleProjectBook>(); };
    services.fileConnection = [] { return std::make_unique<ConversationFileConnection>(); };
    services.idleProjectDetector = std::make_unique<InertIdleProjectDetector>();
    services.liveTaskDetailBuilder = std::make_unique<LiveTaskDetailBuilder>();
    services.agentPanelOverviewBuilder = std::make_unique<AgentPanelOverviewBuilder>();
    // TODO(DeepSeek harness): ask the dsh service for its address; until then dsh reads as not running.
    UrlOpenerInterface* opener = services.urlOpener.get();
    services.sourceOpeningService = [opener](std::optional<AgentProvider> provider) {
        return std::make_unique<SourceOpeningService>(
            std::move(provider), *opener, []() -> QCoro::Task<QUrl> {
                throw SourceOpenError(SourceOpenError::Case::dshUnavailable);
                co_return QUrl();
            });
    };
    return services;
}

} // namespace ferrolune
