#pragma once

#include "core/notifications/LuneNotificationKind.h"

#include <QString>

namespace ferrolune {

// The texts of a submitted notification.
class LuneNotificationContent final
{
public:
    LuneNotificationContent() = delete;

    // Fixed, not localized.
    static inline const QString title = QStringLiteral("Ferrolune");

    // In the interface language of the moment.
    static QString body(LuneNotificationKind kind);
    // The label of the notification's one action, which opens the workbench.
    static QString openActionLabel();
};

} // namespace ferrolune
