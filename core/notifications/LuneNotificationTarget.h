#pragma once

#include "core/notifications/LuneNotificationKind.h"

#include <QString>

namespace ferrolune {

// What a clicked notification opens: a session, a continuity record or the idle projects.
struct LuneNotificationTarget
{
    LuneNotificationKind kind = LuneNotificationKind::completed;
    QString sourceID;

    friend bool operator==(const LuneNotificationTarget&, const LuneNotificationTarget&) = default;
};

} // namespace ferrolune
