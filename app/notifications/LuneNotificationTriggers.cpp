#include "app/notifications/LuneNotificationTriggers.h"

#include "platform/SystemSleepMonitor.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace ferrolune {

namespace {

using namespace Qt::StringLiterals;

const QString logind = u"org.freedesktop.login1"_s;
const QString sessionInterface = u"org.freedesktop.login1.Session"_s;

} // namespace

LuneNotificationTriggers::LuneNotificationTriggers(SystemSleepMonitor* sleepMonitor,
                                                   QDBusConnection systemBus, QObject* parent)
    : QObject(parent), m_systemBus(std::move(systemBus))
{
    if (sleepMonitor)
        connect(sleepMonitor, &SystemSleepMonitor::didWake, this, &LuneNotificationTriggers::passWanted);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        Q_EMIT passWanted();
                });
    }
    followSession();
}

void LuneNotificationTriggers::followSession()
{
    if (!m_systemBus.isConnected())
        return;
    // "auto" names the caller's own session; its changes are announced on its real path.
    QDBusMessage call = QDBusMessage::createMethodCall(logind, u"/org/freedesktop/login1"_s,
                                                       u"org.freedesktop.login1.Manager"_s, u"GetSession"_s);
    call.setArguments({u"auto"_s});
    auto* watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError())
            return;
        m_systemBus.connect(logind, reply.value().path(), u"org.freedesktop.DBus.Properties"_s,
                            u"PropertiesChanged"_s, this, SLOT(sessionPropertiesChanged(QDBusMessage)));
    });
}

void LuneNotificationTriggers::sessionPropertiesChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).toString() != sessionInterface)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(arguments.at(1));
    const auto active = changed.constFind(u"Active"_s);
    if (active != changed.cend() && active->toBool())
        Q_EMIT passWanted();
}

} // namespace ferrolune
