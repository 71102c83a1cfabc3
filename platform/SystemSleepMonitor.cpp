#include "platform/SystemSleepMonitor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.freedesktop.login1"_s;
const QString path = u"/org/freedesktop/login1"_s;
const QString manager = u"org.freedesktop.login1.Manager"_s;

} // namespace

SystemSleepMonitor::SystemSleepMonitor(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{}

SystemSleepMonitor::~SystemSleepMonitor() = default;

bool SystemSleepMonitor::start()
{
    if (m_started)
        return true;
    if (!m_bus.isConnected() || !m_bus.interface() ||
        !m_bus.interface()->isServiceRegistered(service).value())
        return false;
    if (!m_bus.connect(service, path, manager, u"PrepareForSleep"_s, this, SLOT(prepareForSleep(bool))))
        return false;
    m_started = true;
    takeInhibitor();
    return true;
}

void SystemSleepMonitor::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        Q_EMIT willSleep();
        releaseInhibitor();
    } else {
        takeInhibitor();
        Q_EMIT didWake();
    }
}

void SystemSleepMonitor::takeInhibitor()
{
    if (m_inhibitor.isValid())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, manager, u"Inhibit"_s);
    call << u"sleep"_s << u"Ferrolune"_s << u"Stopping agent observation before sleep"_s << u"delay"_s;
    const QDBusReply<QDBusUnixFileDescriptor> reply = m_bus.call(call);
    // Without the lock sleep still works; observation then stops as the machine sleeps.
    if (reply.isValid())
        m_inhibitor = reply.value();
}

void SystemSleepMonitor::releaseInhibitor()
{
    // The descriptor is a duplicate owned by this object: dropping it closes the lock.
    m_inhibitor = QDBusUnixFileDescriptor();
}

} // namespace ferrolune
