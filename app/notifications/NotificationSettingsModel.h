#pragma once

#include "app/notifications/LuneNotificationCoordinator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The Boolean notification preferences, each named as setSwitch knows it.
struct NotificationSwitches
{
    Q_GADGET
    QML_VALUE_TYPE(notificationSwitches)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(bool completed MEMBER completed)
    Q_PROPERTY(bool needsAttention MEMBER needsAttention)
    Q_PROPERTY(bool continuityDue MEMBER continuityDue)
    Q_PROPERTY(bool sound MEMBER sound)
    Q_PROPERTY(bool quietEnabled MEMBER quietEnabled)

public:
    bool enabled = false;
    bool completed = false;
    bool needsAttention = false;
    bool continuityDue = false;
    bool sound = false;
    bool quietEnabled = false;
};

// The settings window's system notification block over the coordinator: each switch and
// quiet-hours time writes through updatePreferences (ignored while storage fails), and the
// permission buttons and the reload start the coordinator's own operations.
class NotificationSettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The application's LuneNotificationCoordinator; anything else counts as none.
    Q_PROPERTY(QObject* coordinator READ coordinatorObject WRITE setCoordinatorObject NOTIFY changed)
    Q_PROPERTY(ferrolune::NotificationSwitches switches READ switches NOTIFY changed)
    // Whether the event switches and the quiet hours take input: notifications are on and their
    // file is usable.
    Q_PROPERTY(bool choicesEnabled READ choicesEnabled NOTIFY changed)
    Q_PROPERTY(int quietStartMinute READ quietStartMinute NOTIFY changed)
    Q_PROPERTY(int quietEndMinute READ quietEndMinute NOTIFY changed)
    // The caption under the quiet hours: equal times turn them off.
    Q_PROPERTY(QString quietCaption READ quietCaption NOTIFY changed)
    Q_PROPERTY(QString authorizationLabel READ authorizationLabel NOTIFY changed)
    Q_PROPERTY(QString soundAuthorizationLabel READ soundAuthorizationLabel NOTIFY changed)
    Q_PROPERTY(QString storageError READ storageError NOTIFY changed)
    Q_PROPERTY(QString deliveryError READ deliveryError NOTIFY changed)
    Q_PROPERTY(bool requestingAuthorization READ requestingAuthorization NOTIFY changed)

public:
    explicit NotificationSettingsModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(NotificationSettingsModel)

    LuneNotificationCoordinator* coordinator() const { return m_coordinator; }
    void setCoordinator(LuneNotificationCoordinator* coordinator);
    QObject* coordinatorObject() const;
    void setCoordinatorObject(QObject* coordinator);
    NotificationSwitches switches() const;
    bool choicesEnabled() const;
    int quietStartMinute() const;
    int quietEndMinute() const;
    QString quietCaption() const;
    QString authorizationLabel() const;
    QString soundAuthorizationLabel() const;
    QString storageError() const;
    QString deliveryError() const;
    bool requestingAuthorization() const;

    Q_INVOKABLE void setSwitch(const QString& key, bool on);
    // A time of the quiet hours: the minute of the day is hour × 60 + minute.
    Q_INVOKABLE void setQuietTime(bool start, int hour, int minute);
    Q_INVOKABLE void requestAuthorization();
    Q_INVOKABLE void refreshAuthorization();
    // Reads both notification files again, then reconciles whatever the reload gave.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void changed();

private:
    QPointer<LuneNotificationCoordinator> m_coordinator;
};

} // namespace ferrolune
