#include "platform/SystemAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString settingsInterface = u"org.freedesktop.portal.Settings"_s;

const QString appearanceGroup = u"org.freedesktop.appearance"_s;
const QString colorSchemeKey = u"color-scheme"_s;
const QString interfaceGroup = u"org.gnome.desktop.interface"_s;
const QString animationsKey = u"enable-animations"_s;
const QString accessibilityGroup = u"org.gnome.desktop.a11y.interface"_s;
const QString highContrastKey = u"high-contrast"_s;

// Read answers a variant inside a variant; SettingChanged carries one level.
QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto argument = qvariant_cast<QDBusArgument>(value);
        if (argument.currentType() == QDBusArgument::VariantType)
            value = qdbus_cast<QDBusVariant>(argument).variant();
    }
    return value;
}

} // namespace

SystemAppearance::SystemAppearance(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // The slot is found by its signature's type names, which must be known to the meta-type
    // system first; otherwise the process's first connection silently fails.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(portalService, portalPath, settingsInterface, u"SettingChanged"_s, this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    refresh();
}

SystemAppearance::~SystemAppearance() = default;

SystemAppearance& SystemAppearance::shared()
{
    static auto* appearance = new SystemAppearance(QDBusConnection::sessionBus());
    return *appearance;
}

void SystemAppearance::refresh()
{
    if (!m_bus.isConnected())
        return;
    read(appearanceGroup, colorSchemeKey);
    read(interfaceGroup, animationsKey);
    read(accessibilityGroup, highContrastKey);
}

void SystemAppearance::read(const QString& group, const QString& key)
{
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, u"Read"_s);
    message << group << key;
    // Asynchronous, so a slow or missing portal never holds up start-up.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isValid())
            apply(group, key, reply.value().variant());
    });
}

void SystemAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    apply(group, key, value.variant());
}

void SystemAppearance::apply(const QString& group, const QString& key, const QVariant& raw)
{
    const auto value = unwrapped(raw);
    if (group == appearanceGroup && key == colorSchemeKey)
        setValue(m_prefersDark, value.toUInt() == 1); // 1 prefers dark, 2 light, 0 no preference
    else if (group == interfaceGroup && key == animationsKey)
        setValue(m_animationsEnabled, value.toBool());
    else if (group == accessibilityGroup && key == highContrastKey)
        setValue(m_highContrast, value.toBool());
}

void SystemAppearance::setReduceTransparency(bool reduce)
{
    setValue(m_reduceTransparency, reduce);
}

void SystemAppearance::setValue(bool& field, bool value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

} // namespace ferrolune
