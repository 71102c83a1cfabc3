#include "platform/notifications/DesktopNotifications.h"

#include <QCoroDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QVariantMap>

namespace ferrolune {

namespace {

using namespace Qt::StringLiterals;

const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;
const QString interface = u"org.freedesktop.Notifications"_s;
const QString defaultAction = u"default"_s;
// The desktop's standard sound name for a new message.
const QString messageSound = u"message-new-instant"_s;

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, int timeoutMilliseconds, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_timeout(timeoutMilliseconds),
      m_server(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_server, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopNotifications::serverChanged);
    // Any sender: the server's unique name is checked per notification.
    m_bus.connect(QString(), path, interface, u"ActionInvoked"_s, this, SLOT(actionInvoked(QDBusMessage)));
    m_bus.connect(QString(), path, interface, u"NotificationClosed"_s, this,
                  SLOT(notificationClosed(QDBusMessage)));
}

QCoro::Task<std::optional<QStringList>> DesktopNotifications::capabilities()
{
    if (m_capabilities) {
        // A copy: QCoro's task moves from whatever lvalue it is handed.
        std::optional<QStringList> kept = m_capabilities;
        co_return kept;
    }
    const quint64 generation = m_serverGeneration;
    const QPointer<DesktopNotifications> self(this);
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"GetCapabilities"_s);
    const QDBusMessage reply = co_await m_bus.asyncCall(call, m_timeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    const QVariant list = reply.arguments().constFirst();
    if (!list.canConvert<QStringList>())
        co_return std::nullopt;
    QStringList answer = list.toStringList();
    if (self && generation == m_serverGeneration)
        m_capabilities = answer;
    co_return answer;
}

void DesktopNotifications::serverChanged()
{
    ++m_serverGeneration;
    m_capabilities.reset();
}

QCoro::Task<std::optional<quint32>> DesktopNotifications::notify(DesktopNotificationRequest request)
{
    QVariantMap hints;
    hints.insert(u"desktop-entry"_s, request.desktopEntry);
    if (request.sound)
        hints.insert(u"sound-name"_s, messageSound);
    else
        hints.insert(u"suppress-sound"_s, true);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"Notify"_s);
    call.setArguments({request.appName, quint32(0), request.icon, request.summary, request.body,
                       QStringList{defaultAction, request.openLabel}, hints, qint32(-1)});
    const QPointer<DesktopNotifications> self(this);
    const QDBusMessage reply = co_await m_bus.asyncCall(call, m_timeout);
    if (!self)
        co_return std::nullopt;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().constFirst().metaType() != QMetaType::fromType<quint32>())
        co_return std::nullopt;
    const quint32 id = reply.arguments().constFirst().value<quint32>();
    remember(id, Shown{reply.service(), std::move(request.userInfo)});
    co_return id;
}

void DesktopNotifications::remember(quint32 id, const Shown& shown)
{
    if (m_shown.contains(id))
        m_order.removeOne(id);
    m_shown.insert(id, shown);
    m_order.append(id);
    while (m_order.size() > rememberedNotifications)
        m_shown.remove(m_order.takeFirst());
}

void DesktopNotifications::actionInvoked(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 2 || arguments.at(0).metaType() != QMetaType::fromType<quint32>() ||
        arguments.at(1).toString() != defaultAction)
        return;
    const auto shown = m_shown.constFind(arguments.at(0).value<quint32>());
    if (shown == m_shown.cend() || shown->server != message.service())
        return;
    const QHash<QString, QString> userInfo = shown->userInfo;
    Q_EMIT activated(userInfo);
}

void DesktopNotifications::notificationClosed(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.isEmpty() || arguments.at(0).metaType() != QMetaType::fromType<quint32>())
        return;
    const quint32 id = arguments.at(0).value<quint32>();
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.cend() || shown->server != message.service())
        return;
    m_shown.erase(shown);
    m_order.removeOne(id);
}

} // namespace ferrolune
