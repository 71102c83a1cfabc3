#pragma once

#include "app/notifications/LuneNotificationResponse.h"
#include "core/notifications/LuneNotificationAuthorization.h"
#include "core/notifications/LuneNotificationEvent.h"

#include <QCoroTask>
#include <QString>
#include <functional>

namespace ferrolune {

// Where the coordinator reads the permission and sends notifications.
class LuneNotificationTransport
{
public:
    using ClickHandler = std::function<void(const LuneNotificationResponse&)>;

    virtual ~LuneNotificationTransport() = default;

    // Never fails.
    virtual QCoro::Task<LuneNotificationAuthorization> settings() = 0;
    // Throws LuneNotificationDeliveryError when the system did not take it.
    virtual QCoro::Task<> submit(LuneNotificationEvent event, QString body, bool sound) = 0;
    // Whether alerts were granted; throws LuneNotificationDeliveryError.
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Receives the default action of delivered notifications.
    virtual void setClickHandler(ClickHandler handler) = 0;

protected:
    LuneNotificationTransport() = default;
    LuneNotificationTransport(const LuneNotificationTransport&) = default;
    LuneNotificationTransport& operator=(const LuneNotificationTransport&) = default;
};

} // namespace ferrolune
