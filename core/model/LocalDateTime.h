#pragma once

#include "hooksupport/Instant.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace ferrolune {

// `instant` on the clock of `zone`, to the millisecond; nothing for an instant no clock can show
// (not finite, or beyond what QDateTime holds).
std::optional<QDateTime> localDateTime(Instant instant, const QTimeZone& zone);

} // namespace ferrolune
