#include "platform/PortalRequest.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <atomic>
#include <utility>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

const QString requestInterface = u"org.freedesktop.portal.Request"_s;

// Tokens only need to be unique within this connection's requests.
QString nextToken()
{
    static std::atomic<quint64> tokens{0};
    return u"ferrolune%1"_s.arg(++tokens);
}

} // namespace

const QString PortalRequest::service = u"org.freedesktop.portal.Desktop"_s;
const QString PortalRequest::objectPath = u"/org/freedesktop/portal/desktop"_s;

void PortalRequest::send(QDBusConnection bus, const QString& interface, const QString& method,
                         QVariantList arguments, QVariantMap options, Answer answer, Error error,
                         QObject* parent)
{
    const QString token = nextToken();
    options.insert(u"handle_token"_s, token);
    arguments.append(options);
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    auto* request = new PortalRequest(bus, u"%1/request/%2/%3"_s.arg(objectPath, sender, token),
                                      std::move(answer), std::move(error), parent);
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, method);
    call.setArguments(arguments);
    request->watch(bus.asyncCall(call));
}

bool PortalRequest::meansNoPortal(const QString& errorName)
{
    static const QStringList names{
        u"org.freedesktop.DBus.Error.ServiceUnknown"_s, u"org.freedesktop.DBus.Error.NameHasNoOwner"_s,
        u"org.freedesktop.DBus.Error.UnknownMethod"_s,  u"org.freedesktop.DBus.Error.UnknownInterface"_s,
        u"org.freedesktop.DBus.Error.UnknownObject"_s,  u"org.freedesktop.DBus.Error.NoReply"_s,
        u"org.freedesktop.DBus.Error.Disconnected"_s,   u"org.freedesktop.DBus.Error.TimedOut"_s,
        u"org.freedesktop.DBus.Error.AccessDenied"_s,
    };
    return names.contains(errorName);
}

PortalRequest::PortalRequest(QDBusConnection bus, QString path, Answer answer, Error error, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_answer(std::move(answer)), m_error(std::move(error))
{
    listen(std::move(path));
}

PortalRequest::~PortalRequest()
{
    stopListening();
}

void PortalRequest::watch(const QDBusPendingCall& call)
{
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (m_done)
            return;
        if (reply.isError()) {
            // The callback may delete the parent, and this object with it.
            const Error error = std::move(m_error);
            finish();
            error(reply.error().name());
            return;
        }
        // Portals older than handle_token answer at a path of their own choosing.
        if (reply.value().path() != m_path)
            listen(reply.value().path());
    });
}

void PortalRequest::onResponse(const QDBusMessage& message)
{
    if (m_done)
        return;
    const QList<QVariant> arguments = message.arguments();
    const std::uint32_t code = arguments.value(0).toUInt();
    QVariantMap results;
    if (arguments.size() > 1)
        results = qdbus_cast<QVariantMap>(arguments.at(1));
    const Answer answer = std::move(m_answer);
    finish();
    answer(code, results);
}

void PortalRequest::listen(QString path)
{
    stopListening();
    m_path = std::move(path);
    m_bus.connect(service, m_path, requestInterface, u"Response"_s, this, SLOT(onResponse(QDBusMessage)));
}

void PortalRequest::stopListening()
{
    if (!m_path.isEmpty())
        m_bus.disconnect(service, m_path, requestInterface, u"Response"_s, this,
                         SLOT(onResponse(QDBusMessage)));
}

void PortalRequest::finish()
{
    m_done = true;
    stopListening();
    m_path.clear();
    deleteLater();
}

} // namespace ferrolune
