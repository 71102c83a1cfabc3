#pragma once

#include "core/codex/activity/CodexActivitySnapshot.h"

#include <QHash>
#include <QString>
#include <optional>

namespace ferrolune {

// Keeps the observer from handing on a map that differs from the last only in its observation time.
struct CodexActivityDeliveryGate
{
    std::optional<QHash<QString, CodexActivitySnapshot>> lastDelivered;

    // True, remembering the map, unless the last map delivered is the same but for observedAt.
    bool shouldDeliver(const QHash<QString, CodexActivitySnapshot>& map);
};

} // namespace ferrolune
