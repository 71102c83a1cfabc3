#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace ferrolune {

// Follows logind's PrepareForSleep on the system bus and holds a "delay" sleep inhibitor while
// the machine is awake, so observation stops before the machine sleeps: the lock is released
// only after every receiver of willSleep() has returned, and taken again on wake. Silent where
// no logind answers.
class SystemSleepMonitor final : public QObject
{
    Q_OBJECT

public:
    explicit SystemSleepMonitor(QDBusConnection bus = QDBusConnection::systemBus(),
                                QObject* parent = nullptr);
    ~SystemSleepMonitor() override;
    Q_DISABLE_COPY_MOVE(SystemSleepMonitor)

    // Subscribes and takes the inhibitor; false (and nothing more happens) without logind.
    bool start();
    bool holdsInhibitor() const { return m_inhibitor.isValid(); }

Q_SIGNALS:
    // The machine is about to sleep; receivers run before the lock is released.
    void willSleep();
    // The machine woke.
    void didWake();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void takeInhibitor();
    void releaseInhibitor();

    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_started = false;
};

} // namespace ferrolune
