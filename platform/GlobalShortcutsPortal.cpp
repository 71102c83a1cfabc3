#include "platform/GlobalShortcutsPortal.h"

#include "platform/PortalRequest.h"
#include "platform/X11KeyGrab.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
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

const QString& service = PortalRequest::service;
const QString& desktopPath = PortalRequest::objectPath;
const QString shortcutsInterface = u"org.freedesktop.portal.GlobalShortcuts"_s;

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
    // The portal names modifiers first, then the key, each by its fixed name.
    constexpr std::array<std::pair<std::uint16_t, const char16_t*>, 4> names{{
        {X11KeyGrab::controlMask, u"CTRL"},
        {X11KeyGrab::mod1Mask, u"ALT"},
        {X11KeyGrab::shiftMask, u"SHIFT"},
        {X11KeyGrab::mod4Mask, u"LOGO"},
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

void GlobalShortcutsPortal::bind(const QString& id, const QString& description,
                                 const QString& preferredTrigger)
{
    const quint64 generation = ++m_generation;
    m_id = id;
    m_description = description;
    m_preferredTrigger = preferredTrigger;
    PortalRequest::send(
        m_bus, shortcutsInterface, u"CreateSession"_s, {}, {{u"session_handle_token"_s, token()}},
        [this, generation](std::uint32_t code, const QVariantMap& results) {
            const QString session = pathText(results.value(u"session_handle"_s));
            if (code != 0 || session.isEmpty())
                return fail(generation, session, Failure::refused);
            if (generation != m_generation)
                return closeSession(session);
            bindInSession(generation, session);
        },
        [this, generation](const QString& error) {
            fail(generation, {},
                 PortalRequest::meansNoPortal(error) ? Failure::unavailable : Failure::refused);
        },
        this);
}

void GlobalShortcutsPortal::bindInSession(quint64 generation, const QString& session)
{
    QVariantMap properties{{u"description"_s, m_description}};
    if (!m_preferredTrigger.isEmpty())
        properties.insert(u"preferred_trigger"_s, m_preferredTrigger);
    const QList<PortalShortcut> shortcuts{{m_id, properties}};
    PortalRequest::send(
        m_bus, shortcutsInterface, u"BindShortcuts"_s,
        {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts), QString()}, {},
        [this, generation, session](std::uint32_t code, const QVariantMap& results) {
            if (code != 0)
                return fail(generation, session, Failure::refused);
            finishBind(generation, session, results);
        },
        [this, generation, session](const QString&) { fail(generation, session, Failure::refused); }, this);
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
