#include "app/shell/LuneFeatureServices.h"

#include "app/shell/NotificationCoordinatorInterface.h"

namespace ferrolune {

LuneFeatureServices::LuneFeatureServices(CoordinatorFactory notifications,
                                         std::unique_ptr<LunePopoutWindows> popouts)
    : m_notificationFactory(std::move(notifications)), m_popouts(std::move(popouts))
{}

LuneFeatureServices::~LuneFeatureServices() = default;

void LuneFeatureServices::configure(const QString& dataDirectory)
{
    if (m_configured)
        return;
    m_configured = true;
    if (m_notificationFactory)
        m_notifications = m_notificationFactory(dataDirectory);
    m_actions = std::make_unique<LuneQuickActionsService>(dataDirectory);
    m_views = std::make_unique<LuneSavedViewsService>(dataDirectory);
}

void LuneFeatureServices::stopQuickCommands()
{
    if (m_actions)
        m_actions->stopAll(false);
}

void LuneFeatureServices::cancelWorkspaceOpening()
{
    if (m_views)
        m_views->cancelPendingOpens();
}

void LuneFeatureServices::resumeWorkspaceOpening()
{
    if (m_views)
        m_views->dropCancellationNote();
}

void LuneFeatureServices::stopForTermination()
{
    if (m_notifications)
        m_notifications->stop();
    if (m_actions)
        m_actions->stopAll(true);
    cancelWorkspaceOpening();
}

void LuneFeatureServices::closeAllPopouts()
{
    m_popouts->closeAll();
}

void LuneFeatureServices::updatePopoutAppearance()
{
    m_popouts->updateAppearance();
}

} // namespace ferrolune
