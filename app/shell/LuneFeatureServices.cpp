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
