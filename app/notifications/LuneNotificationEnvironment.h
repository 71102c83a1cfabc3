#pragma once

#include "hooksupport/Instant.h"

#include <QTimeZone>
#include <functional>

namespace ferrolune {

// What the notification coordinator asks of its surroundings; tests replace the clock and zone.
struct LuneNotificationEnvironment
{
    std::function<Instant()> now = currentInstant;
    std::function<QTimeZone()> calendar = [] { return QTimeZone::systemTimeZone(); };
    // The application is in front: the desktop would show a notification over it.
    std::function<bool()> applicationActive = [] { return false; };
    int tickMilliseconds = 60000;
};

} // namespace ferrolune
