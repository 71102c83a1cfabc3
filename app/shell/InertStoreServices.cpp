#include "app/shell/InertStoreServices.h"

namespace ferrolune {

QCoro::Task<void> InertOfficialHookController::disconnect(AgentHookProvider)
{
    co_return;
}

QCoro::Task<bool> InertDeepSeekHarnessController::finishCredentialChanges(double)
{
    co_return true;
}

ImportedSessionArchive InertImportedSessionRepository::merging(const ImportedConversationBatch& batch,
                                                               bool showingDemoData) const
{
    ImportedSessionArchive archive;
    archive.sessions = batch.sessions;
    archive.showingDemoData = showingDemoData;
    return archive;
}

std::unique_ptr<ReminderInboxInterface> InertReminderInbox::clone() const
{
    return std::make_unique<InertReminderInbox>();
}

std::unique_ptr<IdleProjectBookInterface> InertIdleProjectBook::clone() const
{
    return std::make_unique<InertIdleProjectBook>();
}

std::unique_ptr<ConversationFileConnectionInterface> InertConversationFileConnection::clone() const
{
    return std::make_unique<InertConversationFileConnection>();
}

} // namespace ferrolune
