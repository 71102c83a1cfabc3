#include "app/notifications/NotificationSettingsModel.h"

#include "app/notifications/LuneNotificationCoordinator.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QCoroTask>
#include <array>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

const LuneNotificationPreferences defaults;

// The Boolean preferences by their keys.
bool LuneNotificationPreferences::*field(const QString& key)
{
    static const std::array<std::pair<QStringView, bool LuneNotificationPreferences::*>, 6> table{{
        {u"enabled", &LuneNotificationPreferences::enabled},
        {u"completed", &LuneNotificationPreferences::completed},
        {u"needsAttention", &LuneNotificationPreferences::needsAttention},
        {u"continuityDue", &LuneNotificationPreferences::continuityDue},
        {u"sound", &LuneNotificationPreferences::sound},
        {u"quietEnabled", &LuneNotificationPreferences::quietEnabled},
    }};
    for (const auto& [name, member] : table) {
        if (name == key)
            return member;
    }
    return nullptr;
}

} // namespace

NotificationSettingsModel::NotificationSettingsModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &NotificationSettingsModel::changed);
}

void NotificationSettingsModel::setCoordinator(LuneNotificationCoordinator* coordinator)
{
    if (m_coordinator == coordinator)
        return;
    if (m_coordinator)
        disconnect(m_coordinator, nullptr, this, nullptr);
    m_coordinator = coordinator;
    if (m_coordinator) {
        for (const auto signal : {&LuneNotificationCoordinator::preferencesChanged,
                                  &LuneNotificationCoordinator::authorizationLabelChanged,
                                  &LuneNotificationCoordinator::soundAuthorizationLabelChanged,
                                  &LuneNotificationCoordinator::storageErrorChanged,
                                  &LuneNotificationCoordinator::deliveryErrorChanged,
                                  &LuneNotificationCoordinator::requestingAuthorizationChanged})
            connect(m_coordinator, signal, this, &NotificationSettingsModel::changed);
    }
    Q_EMIT changed();
}

QObject* NotificationSettingsModel::coordinatorObject() const
{
    return m_coordinator;
}

void NotificationSettingsModel::setCoordinatorObject(QObject* coordinator)
{
    setCoordinator(qobject_cast<LuneNotificationCoordinator*>(coordinator));
}

NotificationSwitches NotificationSettingsModel::switches() const
{
    const auto& preferences = m_coordinator ? m_coordinator->preferences() : defaults;
    return {.enabled = preferences.enabled,
            .completed = preferences.completed,
            .needsAttention = preferences.needsAttention,
            .continuityDue = preferences.continuityDue,
            .sound = preferences.sound,
            .quietEnabled = preferences.quietEnabled};
}

bool NotificationSettingsModel::choicesEnabled() const
{
    return m_coordinator && m_coordinator->storageErrorText().isEmpty() &&
           m_coordinator->preferences().enabled;
}

int NotificationSettingsModel::quietStartMinute() const
{
    return int((m_coordinator ? m_coordinator->preferences() : defaults).quietStartMinute);
}

int NotificationSettingsModel::quietEndMinute() const
{
    return int((m_coordinator ? m_coordinator->preferences() : defaults).quietEndMinute);
}

QString NotificationSettingsModel::quietCaption() const
{
    if (quietStartMinute() == quietEndMinute())
        return LuneL(u"开始与结束相同时，不设置安静时段。"_s);
    return LuneL(u"按本机时区，可跨午夜；时段结束后重新检查仍需关注的事件。"_s);
}

QString NotificationSettingsModel::authorizationLabel() const
{
    return m_coordinator ? LuneLocalization::shared().display(m_coordinator->authorizationLabel())
                         : QString();
}

QString NotificationSettingsModel::soundAuthorizationLabel() const
{
    return m_coordinator ? LuneLocalization::shared().display(m_coordinator->soundAuthorizationLabel())
                         : QString();
}

QString NotificationSettingsModel::storageError() const
{
    return m_coordinator ? LuneLocalization::shared().display(m_coordinator->storageErrorText()) : QString();
}

QString NotificationSettingsModel::deliveryError() const
{
    return m_coordinator ? LuneLocalization::shared().display(m_coordinator->deliveryErrorText()) : QString();
}

bool NotificationSettingsModel::requestingAuthorization() const
{
    return m_coordinator && m_coordinator->requestingAuthorization();
}

void NotificationSettingsModel::setSwitch(const QString& key, bool on)
{
    const auto member = field(key);
    if (m_coordinator && member)
        m_coordinator->updatePreferences(
            [member, on](LuneNotificationPreferences& preferences) { preferences.*member = on; });
    // A refused change publishes nothing: the switch reads the stored value again.
    Q_EMIT changed();
}

void NotificationSettingsModel::setQuietTime(bool start, int hour, int minute)
{
    if (m_coordinator && hour >= 0 && hour < 24 && minute >= 0 && minute < 60) {
        const std::int64_t value = hour * 60 + minute;
        m_coordinator->updatePreferences([start, value](LuneNotificationPreferences& preferences) {
            (start ? preferences.quietStartMinute : preferences.quietEndMinute) = value;
        });
    }
    Q_EMIT changed();
}

void NotificationSettingsModel::requestAuthorization()
{
    // The labels come back through the coordinator's own signals.
    if (m_coordinator)
        QCoro::connect(m_coordinator->requestAuthorizationFromUser(), this, [] {});
}

void NotificationSettingsModel::refreshAuthorization()
{
    if (m_coordinator)
        QCoro::connect(m_coordinator->refreshAuthorization(), this, [] {});
}

void NotificationSettingsModel::reload()
{
    if (!m_coordinator)
        return;
    m_coordinator->reloadStorage();
    // Whether or not the reload succeeded.
    m_coordinator->requestPass();
}

} // namespace ferrolune
