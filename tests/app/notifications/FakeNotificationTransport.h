#pragma once

#include "app/notifications/LuneNotificationDeliveryError.h"
#include "app/notifications/LuneNotificationTransport.h"

#include <QCoroSignal>
#include <QList>
#include <QTimer>

namespace ferrolune::test {

// A transport that records what it is asked and can hold a call until the test opens the gate.
class FakeNotificationTransport final : public LuneNotificationTransport
{
public:
    QCoro::Task<LuneNotificationAuthorization> settings() override
    {
        ++settingsCalls;
        if (holdSettings)
            co_await qCoro(&gate, &QTimer::timeout);
        co_return authorization;
    }

    QCoro::Task<> submit(LuneNotificationEvent event, QString body, bool sound) override
    {
        submitted.append(event);
        bodies.append(body);
        sounds.append(sound);
        if (holdSubmit)
            co_await qCoro(&gate, &QTimer::timeout);
        if (refusals > 0) {
            --refusals;
            throw LuneNotificationDeliveryError(LuneNotificationDeliveryError::Case::notAccepted);
        }
    }

    QCoro::Task<bool> requestAuthorization() override
    {
        ++authorizationRequests;
        co_await qCoro(&gate, &QTimer::timeout);
        co_return true;
    }

    void setClickHandler(ClickHandler handler) override { clickHandler = std::move(handler); }

    LuneNotificationAuthorization authorization{LuneNotificationAuthorization::Status::authorized, true,
                                                true};
    bool holdSettings = false;
    bool holdSubmit = false;
    int refusals = 0;
    int settingsCalls = 0;
    int authorizationRequests = 0;
    QList<LuneNotificationEvent> submitted;
    QStringList bodies;
    QList<bool> sounds;
    ClickHandler clickHandler;
    // Held calls go on when the test starts it.
    QTimer gate;

    FakeNotificationTransport() { gate.setSingleShot(true); }
    void open() { gate.start(0); }
};

} // namespace ferrolune::test
