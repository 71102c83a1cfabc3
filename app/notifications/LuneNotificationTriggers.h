#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

namespace ferrolune {

class SystemSleepMonitor;

// The moments worth a notification pass besides the ticker: the machine woke, the user's
// login session became active again, the application came to the front.
class LuneNotificationTriggers final : public QObject
{
    Q_OBJECT

public:
    // `sleepMonitor` may be null; logind is looked up on `systemBus`, and silence there is fine.
    explicit LuneNotificationTriggers(SystemSleepMonitor* sleepMonitor,
                                      QDBusConnection systemBus = QDBusConnection::systemBus(),
                                      QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LuneNotificationTriggers)

Q_SIGNALS:
    void passWanted();

private Q_SLOTS:
    void sessionPropertiesChanged(const QDBusMessage& message);

private:
    void followSession();

    QDBusConnection m_systemBus;
};

} // namespace ferrolune
