#pragma once

#include "app/shell/FeatureServicesInterface.h"
#include "app/shell/LunePopoutWindows.h"
#include "app/tools/LuneQuickActionsService.h"
#include "app/tools/LuneSavedViewsService.h"

#include <functional>
#include <memory>

namespace ferrolune {

// The holder of the optional features' services, created once the data directory is leased,
// and of the pop-out windows.
class LuneFeatureServices final : public FeatureServicesInterface
{
public:
    // Makes the notification coordinator over the data directory.
    using CoordinatorFactory =
        std::function<std::unique_ptr<NotificationCoordinatorInterface>(const QString&)>;

    LuneFeatureServices(CoordinatorFactory notifications, std::unique_ptr<LunePopoutWindows> popouts);
    ~LuneFeatureServices() override;
    Q_DISABLE_COPY_MOVE(LuneFeatureServices)

    void configure(const QString& dataDirectory) override;
    NotificationCoordinatorInterface* notifications() override { return m_notifications.get(); }
    // Nothing until configured.
    LuneQuickActionsService* actions() { return m_actions.get(); }
    LuneSavedViewsService* views() { return m_views.get(); }
    void stopQuickCommands() override;
    void cancelWorkspaceOpening() override;
    void resumeWorkspaceOpening() override;
    void closeAllPopouts() override;
    void stopForTermination() override;
    void updatePopoutAppearance() override;

    LunePopoutWindows& popouts() { return *m_popouts; }
    bool configured() const { return m_configured; }

private:
    CoordinatorFactory m_notificationFactory;
    std::unique_ptr<NotificationCoordinatorInterface> m_notifications;
    std::unique_ptr<LuneQuickActionsService> m_actions;
    std::unique_ptr<LuneSavedViewsService> m_views;
    std::unique_ptr<LunePopoutWindows> m_popouts;
    bool m_configured = false;
};

} // namespace ferrolune
