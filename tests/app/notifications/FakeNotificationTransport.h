#pragma once

#include "app/notifications/LuneNotificationDeliveryError.h"
#include "app/notifications/LuneNotificationTransport.h"

#include <QCoroSignal>
#include <QList>
#include <QObject>

namespace ferrolune::test {

// A signal of the test's own to wait on: QTimer::timeout carries a private tag that QCoro
// passes on as a null reference, which the undefined-behaviour sanitizer rejects.
class FakeTransportGate final : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void opened();
};

// A transport that records what it is asked and can hold a call until the test opens the gate.
class FakeNotificationTransport final : public LuneNotificationTransport
{
public:
    QCoro::Task<LuneNotificationAuthorization> settings() override
    {
        ++settingsCalls;
        if (holdSettings)
            co_await qCoro(&gate, &FakeTransportGate::opened);
        co_return authorization;
    }

    QCoro::Task<> submit(LuneNotificationEvent event, QString body, bool sound) override
    {
        submitted.append(event);
        bodies.append(body);
        sounds.append(sound);
        if (holdSubmit)
            co_await qCoro(&gate, &FakeTransportGate::opened);
        if (refusals > 0) {
            --refusals;
            throw LuneNotificationDeliveryError(LuneNotificationDeliveryError::Case::notAccepted);
        }
    }

    QCoro::Task<bool> requestAuthorization() override
    {
        ++authorizationRequests;
        co_await qCoro(&gate, &FakeTransportGate::opened);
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
    FakeTransportGate gate;

    // From the event loop, as a real answer would come.
    void open();
};

} // namespace ferrolune::test
