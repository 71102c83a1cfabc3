#include "platform/GlobalShortcutsPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QList>
#include <array>
#include <utility>
#include <xkbcommon/xkbcommon.h>

namespace ferrolune {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};

} // namespace ferrolune

Q_DECLARE_METATYPE(ferrolune::PortalShortcut)

namespace ferrolune {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.freedesktop.portal.Desktop"_s;
const QString desktopPath = u"/org/freedesktop/portal/desktop"_s;
const QString shortcutsInterface = u"org.freedesktop.portal.GlobalShortcuts"_s;
const QString requestInterface = u"org.freedesktop.portal.Request"_s;

// Errors that mean nobody offers the interface, as opposed to a portal that said no.
bool meansUnavailable(const QString& error)
{
    static const QStringList names{
        u"org.freedesktop.DBus.Error.ServiceUnknown"_s, u"org.freedesktop.DBus.Error.NameHasNoOwner"_s,
        u"org.freedesktop.DBus.Error.UnknownMethod"_s,  u"org.freedesktop.DBus.Error.UnknownInterface"_s,
        u"org.freedesktop.DBus.Error.UnknownObject"_s,  u"org.freedesktop.DBus.Error.NoReply"_s,
        u"org.freedesktop.DBus.Error.Disconnected"_s,   u"org.freedesktop.DBus.Error.TimedOut"_s,
        u"org.freedesktop.DBus.Error.AccessDenied"_s,
    };
    return names.contains(error);
}

QString pathText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// The trigger text the portal gives for `id`, from a shortcut list in any of its wire forms.
std::optional<QString> triggerOf(const QVariant& list, const QString& id)
{
    QList<PortalShortcut> shortcuts;
    if (list.metaType() == QMetaType::fromType<QDBusArgument>())
        shortcuts = qdbus_cast<QList<PortalShortcut>>(list.value<QDBusArgument>());
    else
        shortcuts = list.value<QList<PortalShortcut>>();
    for (const PortalShortcut& shortcut : std::as_const(shortcuts)) {
        if (shortcut.id == id)
            return shortcut.properties.value(u"trigger_description"_s).toString();
    }
    return std::nullopt;
}

// Waits for the Response signal of one Request object. It listens at the path the portal will
// use before the call goes out, so an answer sent before the method's reply is not missed.
class PortalRequest final : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(std::uint32_t, const QVariantMap&)>;
    using Error = std::function<void(const QString&)>;

    PortalRequest(QDBusConnection bus, QString path, Answer answer, Error error, QObject* parent)
        : QObject(parent), m_bus(std::move(bus)), m_answer(std::move(answer)), m_error(std::move(error))
    {
        listen(std::move(path));
    }
    ~PortalRequest() override { stopListening(); }
    Q_DISABLE_COPY_MOVE(PortalRequest)

    void watch(const QDBusPendingCall& call)
    {
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            if (m_done)
                return;
            if (reply.isError()) {
                finish();
                m_error(reply.error().name());
                return;
            }
            // Portals older than handle_token answer at a path of their own choosing.
            if (reply.value().path() != m_path)
                listen(reply.value().path());
        });
    }

private Q_SLOTS:
    void onResponse(const QDBusMessage& message)
    {
        if (m_done)
            return;
        const QList<QVariant> arguments = message.arguments();
        const std::uint32_t code = arguments.value(0).toUInt();
        QVariantMap results;
        if (arguments.size() > 1)
            results = qdbus_cast<QVariantMap>(arguments.at(1));
        finish();
        m_answer(code, results);
    }

private:
    void listen(QString path)
    {
        stopListening();
        m_path = std::move(path);
        m_bus.connect(service, m_path, requestInterface, u"Response"_s, this, SLOT(onResponse(QDBusMessage)));
    }
    void stopListening()
    {
        if (!m_path.isEmpty())
            m_bus.disconnect(service, m_path, requestInterface, u"Response"_s, this,
                             SLOT(onResponse(QDBusMessage)));
    }
    void finish()
    {
        m_done = true;
        stopListening();
        m_path.clear();
        deleteLater();
    }

    QDBusConnection m_bus;
    QString m_path;
    Answer m_answer;
    Error m_error;
    bool m_done = false;
};

} // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_bus.connect(service, desktopPath, shortcutsInterface, u"Activated"_s, this,
                  SLOT(onActivated(QDBusMessage)));
    m_bus.connect(service, desktopPath, shortcutsInterface, u"ShortcutsChanged"_s, this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
}

GlobalShortcutsPortal::~GlobalShortcutsPortal()
{
    close();
}

bool GlobalShortcutsPortal::waylandSession(const QProcessEnvironment& environment)
{
    return !environment.value(u"WAYLAND_DISPLAY"_s).isEmpty() ||
           environment.value(u"XDG_SESSION_TYPE"_s).compare(u"wayland"_s, Qt::CaseInsensitive) == 0;
}

QString GlobalShortcutsPortal::trigger(std::uint32_t keysym, std::uint16_t modifiers)
{
    std::array<char, 64> name{};
    if (xkb_keysym_get_name(keysym, name.data(), name.size()) <= 0)
        return {};
    // The order and names of the shortcuts specification: modifiers first, then the key.
    constexpr std::array<std::pair<std::uint16_t, const char16_t*>, 4> names{{
        {4, u"CTRL"},
        {8, u"ALT"},
        {1, u"SHIFT"},
        {64, u"LOGO"},
    }};
    QStringList parts;
    for (const auto& [bit, text] : names) {
        if (modifiers & bit)
            parts << QString::fromUtf16(text);
    }
    parts << QString::fromLatin1(name.data());
    return parts.join(u'+');
}

QString GlobalShortcutsPortal::token()
{
    return u"ferrolune%1"_s.arg(++m_tokens);
}

void GlobalShortcutsPortal::request(const QString& method, QVariantList arguments, QVariantMap options,
                                    Response response, std::function<void(const QString&)> error)
{
    const QString handleToken = token();
    options.insert(u"handle_token"_s, handleToken);
    arguments.append(options);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    auto* pending = new PortalRequest(m_bus, u"%1/request/%2/%3"_s.arg(desktopPath, sender, handleToken),
                                      std::move(response), std::move(error), this);
    QDBusMessage call = QDBusMessage::createMethodCall(service, desktopPath, shortcutsInterface, method);
    call.setArguments(arguments);
    pending->watch(m_bus.asyncCall(call));
}

void GlobalShortcutsPortal::bind(const QString& id, const QString& description,
                                 const QString& preferredTrigger)
{
    const quint64 generation = ++m_generation;
    m_id = id;
    m_description = description;
    m_preferredTrigger = preferredTrigger;
    request(
        u"CreateSession"_s, {}, {{u"session_handle_token"_s, token()}},
        [this, generation](std::uint32_t code, const QVariantMap& results) {
            const QString session = pathText(results.value(u"session_handle"_s));
            if (code != 0 || session.isEmpty())
                return fail(generation, session, Failure::refused);
            if (generation != m_generation)
                return closeSession(session);
            bindInSession(generation, session);
        },
        [this, generation](const QString& error) {
            fail(generation, {}, meansUnavailable(error) ? Failure::unavailable : Failure::refused);
        });
}

void GlobalShortcutsPortal::bindInSession(quint64 generation, const QString& session)
{
    QVariantMap properties{{u"description"_s, m_description}};
    if (!m_preferredTrigger.isEmpty())
        properties.insert(u"preferred_trigger"_s, m_preferredTrigger);
    const QList<PortalShortcut> shortcuts{{m_id, properties}};
    request(
        u"BindShortcuts"_s,
        {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts), QString()}, {},
        [this, generation, session](std::uint32_t code, const QVariantMap& results) {
            if (code != 0)
                return fail(generation, session, Failure::refused);
            finishBind(generation, session, results);
        },
        [this, generation, session](const QString&) { fail(generation, session, Failure::refused); });
}

void GlobalShortcutsPortal::finishBind(quint64 generation, const QString& session, const QVariantMap& results)
{
    if (generation != m_generation)
        return closeSession(session);
    const std::optional<QString> trigger = triggerOf(results.value(u"shortcuts"_s), m_id);
    // A portal that leaves the shortcut out did not bind it.
    if (!trigger)
        return fail(generation, session, Failure::refused);
    closeSession(std::exchange(m_session, session));
    Q_EMIT bound(*trigger);
}

void GlobalShortcutsPortal::fail(quint64 generation, const QString& session, Failure failure)
{
    closeSession(session);
    if (generation == m_generation)
        Q_EMIT failed(failure);
}

void GlobalShortcutsPortal::closeSession(const QString& session)
{
    if (session.isEmpty())
        return;
    m_bus.asyncCall(
        QDBusMessage::createMethodCall(service, session, u"org.freedesktop.portal.Session"_s, u"Close"_s));
}

void GlobalShortcutsPortal::close()
{
    ++m_generation;
    closeSession(std::exchange(m_session, QString()));
}

void GlobalShortcutsPortal::onActivated(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (!m_session.isEmpty() && pathText(arguments.value(0)) == m_session &&
        arguments.value(1).toString() == m_id)
        Q_EMIT activated();
}

void GlobalShortcutsPortal::onShortcutsChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (m_session.isEmpty() || pathText(arguments.value(0)) != m_session)
        return;
    if (const std::optional<QString> trigger = triggerOf(arguments.value(1), m_id))
        Q_EMIT triggerChanged(*trigger);
}

} // namespace ferrolune

#include "GlobalShortcutsPortal.moc"
