#pragma once

#include <QString>

namespace ferrolune {

// The system's notification permission, as the desktop reports it.
struct LuneNotificationAuthorization
{
    enum class Status
    {
        notDetermined,
        denied,
        authorized,
        provisional,
        ephemeral,
        // No notification service answered on the session bus.
        serviceMissing,
        unknown
    };

    Status status = Status::notDetermined;
    bool alertEnabled = false;
    bool soundEnabled = false;

    // Alerts get through.
    bool allowsAlerts() const;
    QString label() const;
    QString soundLabel() const;

    friend bool operator==(const LuneNotificationAuthorization&,
                           const LuneNotificationAuthorization&) = default;
};

} // namespace ferrolune
